/*
 * Edits the proxy settings held in RavNetInfo's globals, which the web requests and web views read
 * when they run. Opening copies those values into the two fields, and typing changes only the
 * fields. OK copies them back and then saves, while Cancel just closes.
 */
#include "web/proxy_win.h"

#include <string>

#include "core/text_constants.h"
#include "web/rav_net_info.h"

ProxyWin::ProxyWin() : platform::Window(Frame::MovableModal) {
  SetTitle("Proxy");
  SetBounds(Left(), Top(), 406, 124);
  SetResizable(false);

  StaticText1 = &Add<platform::Label>("StaticText1", 20, 17, 60, 20);
  StaticText1->SetText("Address: ");
  StaticText1->SetTextAlign(platform::Label::AlignRight);
  StaticText1->SetTextSize(12);
  address = &Add<platform::TextField>("address", 86, 14, 300, 22);
  address->SetTextSize(12);
  StaticText2 = &Add<platform::Label>("StaticText2", 20, 52, 60, 20);
  StaticText2->SetText("Port: ");
  StaticText2->SetTextAlign(platform::Label::AlignRight);
  StaticText2->SetTextSize(12);
  port = &Add<platform::TextField>("port", 86, 46, 300, 22);
  port->SetTextSize(12);
  PushButton2 = &Add<platform::PushButton>("PushButton2", 214, 84, 80, 20);
  PushButton2->SetCaption(SnapquilModule::kCancel());
  OkBtn = &Add<platform::PushButton>("OkBtn", 306, 84, 80, 20);
  OkBtn->SetCaption("OK");

  OkBtn->OnAction = [this] { OkBtn_Action(); };
  PushButton2->OnAction = [this] { PushButton2_Action(); };
}

ProxyWin& ProxyWin::Get() { return platform::SingleWindow<ProxyWin>::Get(); }
ProxyWin* ProxyWin::Existing() { return platform::SingleWindow<ProxyWin>::Existing(); }

void ProxyWin::Open() {
  // The fields are filled before the base class opens the window.
  Event_Open();
  platform::Window::Open();
}

void ProxyWin::Event_Open() {
  // gLoad turns true once a settings file has been read, so later openings keep the values in
  // memory.
  if (!RavNetInfo::gLoad) RavNetInfo::ReadHttpProxy();
  address->SetText(RavNetInfo::gHttpProxyAdress);
  port->SetText(std::to_string(RavNetInfo::gHttpProxyPort));
}

void ProxyWin::OkBtn_Action() {
  if (!address->Text().empty()) {
    RavNetInfo::gHttpProxyUse = true;
    RavNetInfo::gHttpProxyAdress = address->Text();
    // Takes the leading digits: "8080x" gives 8080, "abc" gives 0. 70000 is stored as typed, and
    // ApplyProxy later refuses requests with it.
    RavNetInfo::gHttpProxyPort = RavNetInfo::NumberAtStart(port->Text());
  } else {
    // An empty address switches the proxy off; its user name and password stay.
    RavNetInfo::gHttpProxyUse = false;
    RavNetInfo::gHttpProxyAdress.clear();
    RavNetInfo::gHttpProxyPort = 0;
  }
  RavNetInfo::WriteHttpProxy();
  Close();
}

void ProxyWin::PushButton2_Action() { Close(); }
