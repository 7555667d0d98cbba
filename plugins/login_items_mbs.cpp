/*
 * Lists, adds and removes the desktop entries that start programs at login. Read scans the
 * autostart folder into mEntries, and the indexed queries answer from that snapshot; after a
 * change on disk Read runs again, so an index from before may then mean another entry. ExecValue
 * builds the command written to a file, and ProgramOfExec takes the program back out of one.
 * Replacing or deleting is limited to entries the snapshot marks as ours, by the key or by their
 * exact earlier text.
 */
#include "plugins/login_items_mbs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdlib>

#include "platform/executable.h"
#include "platform/log.h"

namespace plugins {
namespace {

// A desktop entry string value as written in the file: "\s", "\n", "\t", "\r" and "\\" stand for
// their characters.
std::string UnescapeValue(const std::string& v) {
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    // A backslash that ends the value has nothing to escape and is kept as text.
    if (v[i] != '\\' || i + 1 == v.size()) {
      out += v[i];
      continue;
    }
    const char c = v[++i];
    switch (c) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case '\\': out += '\\'; break;
      // Unknown escapes keep their backslash, so that ExecArguments can still see it as part of
      // the quoting.
      default: out += '\\'; out += c; break;
    }
  }
  return out;
}

bool NeedsQuotes(const std::string& s) {
  // Without quotes an empty argument would vanish from the command line.
  if (s.empty()) return true;
  for (char c : s)
    if (std::string(" \t\n\"'\\><~|&;$*?#()`").find(c) != std::string::npos) return true;
  return false;
}

// The whole text of our entry, as this version writes it and as earlier versions did.
std::string EntryText(const std::string& exec, bool withKey) {
  // Read compares whole files with the text made without the key, so changing a byte of that form
  // stops earlier entries from being recognised as ours.
  return "[Desktop Entry]\nType=Application\nName=SnapquilVaxil\nExec=" + exec +
         "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n" +
         (withKey ? std::string(LoginItemsMBS::kOwnKey) + "=true\n" : std::string());
}

bool HasControlCharacters(const std::string& s) {
  // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and pass for control
  // characters.
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

}  // namespace

std::string LoginItemsMBS::AutostartFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative value is ignored, as the XDG base directory rules ask, and the folder under HOME is
  // used.
  if (config && config[0] == '/') return std::string(config) + "/autostart";
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.config/autostart";
}

std::string LoginItemsMBS::ExecValue(const std::string& path) {
  std::string arg;
  if (NeedsQuotes(path)) {
    arg = "\"";
    for (char c : path) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') arg += '\\';
      arg += c;
    }
    arg += "\"";
  } else {
    arg = path;
  }
  std::string out;
  // A program whose path holds "%" is started through env: launchers look the first argument up
  // before they undo the doubled "%", and would not find it.
  if (path.find('%') != std::string::npos) out = "env ";
  // The second layer of escaping, over the argument's quoting: /opt/a$b first becomes "/opt/a\$b"
  // and is then written as "/opt/a\\$b". Reading undoes the layers from the outside in,
  // UnescapeValue first and ExecArguments after it.
  for (char c : arg) {
    if (c == '%') out += "%%";
    else if (c == '\\') out += "\\\\";
    else out += c;
  }
  return out;
}

namespace {

// The arguments of an Exec value (after the string escapes are undone), "%%" as "%".
std::vector<std::string> ExecArguments(const std::string& exec, bool& ok) {
  std::vector<std::string> args;
  ok = true;
  std::size_t i = 0;
  while (true) {
    while (i < exec.size() && (exec[i] == ' ' || exec[i] == '\t')) ++i;
    if (i >= exec.size()) break;
    std::string arg;
    if (exec[i] == '"') {
      for (++i; i < exec.size() && exec[i] != '"'; ++i) {
        // The character after a backslash is taken literally, so an escaped quote does not end the
        // argument.
        if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
        arg += exec[i];
      }
      if (i >= exec.size()) {
        ok = false;  // no closing quote
        break;
      }
      ++i;
    } else {
      for (; i < exec.size() && exec[i] != ' ' && exec[i] != '\t'; ++i) arg += exec[i];
    }
    std::string plain;
    for (std::size_t j = 0; j < arg.size(); ++j) {
      // Only a doubled sign is folded; a field code such as %U stays as it is.
      if (arg[j] == '%' && j + 1 < arg.size() && arg[j + 1] == '%') ++j;
      plain += arg[j];
    }
    args.push_back(plain);
  }
  return args;
}

}  // namespace

std::string LoginItemsMBS::ProgramOfExec(const std::string& written) {
  bool ok = true;
  const std::vector<std::string> args = ExecArguments(UnescapeValue(written), ok);
  if (!ok || args.empty()) return "";
  std::size_t at = 0;
  if (args[0] == "env" || args[0] == "/usr/bin/env") {
    // Skips the assignments that env takes before the program: "env LANG=C /usr/bin/foo" gives
    // /usr/bin/foo.
    at = 1;
    while (at < args.size() && args[at].find('=') != std::string::npos) ++at;
  }
  return at < args.size() ? args[at] : "";
}

LoginItemsMBS::LoginItemsMBS() { Read(); }

void LoginItemsMBS::Read() {
  mEntries.clear();
  QDir dir(QString::fromStdString(AutostartFolder()));
  // Sorted by name, so an index follows the order of the file names and not that of the directory.
  // A folder that does not exist gives an empty list.
  const QStringList names = dir.entryList(QStringList() << "*.desktop", QDir::Files, QDir::Name);
  for (const QString& name : names) {
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::ReadOnly)) continue;
    if (f.size() > 1 << 20) continue;  // no autostart entry is that long
    bool inEntry = false, hidden = false, keyed = false;
    std::string exec;
    const QByteArray text = f.readAll();
    for (const QByteArray& raw : text.split('\n')) {
      const std::string line = raw.trimmed().toStdString();
      if (line.empty() || line[0] == '#') continue;
      if (line[0] == '[') {
        // Other groups, such as desktop actions, can have an Exec of their own, which must not
        // replace the main one.
        inEntry = line == "[Desktop Entry]";
        continue;
      }
      if (!inEntry) continue;
      const auto eq = line.find('=');
      if (eq == std::string::npos) continue;
      std::string key = line.substr(0, eq), value = line.substr(eq + 1);
      while (!key.empty() && key.back() == ' ') key.pop_back();
      while (!value.empty() && value.front() == ' ') value.erase(0, 1);
      // The match is exact and a repeated key overwrites the one before it, so the last Exec
      // counts.
      if (key == "Exec") exec = value;
      if (key == "Hidden") hidden = value == "true";
      if (key == kOwnKey) keyed = value == "true";
    }
    // A hidden entry starts nothing at login.
    Entry e{dir.filePath(name).toStdString(), hidden ? "" : ProgramOfExec(exec)};
    if (name == QLatin1String(kEntryName)) {
      // Rebuilt from the raw Exec value, still escaped, and compared with the whole file: a single
      // added or edited line makes the entry count as somebody else's unless it has the key.
      e.earlier = text.toStdString() == EntryText(exec, false);
      e.ours = keyed || e.earlier;
    }
    mEntries.push_back(e);
  }
}

platform::FolderItemPtr LoginItemsMBS::File(int index) const {
  if (index < 0 || index >= Count() || mEntries[index].program.empty()) return nullptr;
  // A bare command name, which a launcher would look up in PATH, has no file to give here.
  if (mEntries[index].program[0] != '/') return nullptr;
  auto item = platform::FolderItem::FromPath(mEntries[index].program);
  if (!item || !item->Exists()) return nullptr;
  return item;
}

std::string LoginItemsMBS::EntryPath(int index) const {
  if (index < 0 || index >= Count()) return "";
  return mEntries[index].path;
}

bool LoginItemsMBS::Ours(int index) const { return index >= 0 && index < Count() && mEntries[index].ours; }
bool LoginItemsMBS::Earlier(int index) const { return index >= 0 && index < Count() && mEntries[index].earlier; }

bool LoginItemsMBS::AddFile(const platform::FolderItemPtr& file, bool) {
  if (!file) return false;
  const std::string path = file->NativePath();
  // A line break in the path would end the Exec line and let the rest be read as further keys.
  if (path.empty() || path[0] != '/' || HasControlCharacters(path)) {
    platform::DebugLog("LoginItemsMBS: the program's path cannot go into an autostart entry");
    return false;
  }
  const QString folder = QString::fromStdString(AutostartFolder());
  if (!QDir().mkpath(folder)) {
    platform::DebugLog("LoginItemsMBS: the autostart folder cannot be made: " + folder.toStdString());
    return false;
  }
  const QString entry = QDir(folder).filePath(kEntryName);
  // exists() follows links and is false for a dangling one, so the link itself is tested as well.
  if (QFileInfo(entry).exists() || QFileInfo(entry).isSymLink()) {
    bool ours = false;
    // Judged by the last Read: an entry that appeared since then is not in the snapshot and is
    // left in place.
    for (const Entry& e : mEntries) ours = ours || (e.path == entry.toStdString() && e.ours);
    if (!ours) {
      platform::DebugLog("LoginItemsMBS: an autostart entry \"" + std::string(kEntryName) +
                         "\" that this program did not write is in the way; it stays");
      return false;
    }
  }
  const std::string text = EntryText(ExecValue(path), true);
  // QSaveFile writes to a temporary file and renames it in commit(), so a failed write leaves the
  // previous entry intact.
  QSaveFile f(entry);
  if (!f.open(QIODevice::WriteOnly) || f.write(text.data(), static_cast<qint64>(text.size())) != qint64(text.size()) ||
      !f.commit()) {
    platform::DebugLog("LoginItemsMBS: the autostart entry cannot be written: " + f.errorString().toStdString());
    Read();
    return false;
  }
  Read();
  return true;
}

bool LoginItemsMBS::RemoveFile(const platform::FolderItemPtr& file) {
  if (!file) return false;
  bool found = false, ok = true;
  for (const Entry& e : mEntries) {
    if (!e.ours || e.program != file->NativePath()) continue;
    found = true;
    if (!QFile::remove(QString::fromStdString(e.path))) {
      platform::DebugLog("LoginItemsMBS: the autostart entry cannot be removed: " + e.path);
      ok = false;
    }
  }
  Read();
  // False when nothing matched, and also when one removal failed, though the loop still tries the
  // remaining entries.
  return found && ok;
}

// Going by index also reaches an entry of ours that is hidden: its program is empty, so RemoveFile
// cannot find it by the program's path.
bool LoginItemsMBS::RemoveEntry(int index) {
  if (!Ours(index)) return false;
  const bool ok = QFile::remove(QString::fromStdString(mEntries[index].path));
  if (!ok) platform::DebugLog("LoginItemsMBS: the autostart entry cannot be removed: " + mEntries[index].path);
  // Comes last because it rebuilds mEntries, after which the index may name another entry or none.
  Read();
  return ok;
}

platform::FolderItemPtr ApplicationFileMBS() { return platform::ExecutableFile(); }

}  // namespace plugins
