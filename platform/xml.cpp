/*
 * Parses XML text into a tree of element and text nodes, then lets callers walk it by child,
 * sibling and name. The constructor drives a stream reader with a stack of the elements still
 * open: a start tag pushes a node, text joins the top one, and an end tag tidies its children and
 * pops it. Append sets each node's parent and index, which sibling lookup depends on. Failures are
 * thrown as UnsupportedFormatException.
 */
#include "platform/xml.h"

#include <QXmlStreamReader>

#include "platform/exceptions.h"

namespace platform {

std::string XmlNode::Text() const {
  std::string out;
  for (const auto& c : mChildren)
    if (c->mKind == TextNode) out += c->mValue;
  return out;
}

std::shared_ptr<XmlNode> XmlNode::Child(std::size_t i) const {
  return i < mChildren.size() ? mChildren[i] : nullptr;
}

// Depends on mIndex being the node's place in its parent's list. The last child asks for one past
// the end and gets null, as does the root, which has no parent.
std::shared_ptr<XmlNode> XmlNode::NextSibling() const {
  return mParent ? mParent->Child(mIndex + 1) : nullptr;
}

std::shared_ptr<XmlNode> XmlNode::FirstElement(std::string_view name) const {
  for (const auto& c : mChildren)
    if (c->mKind == ElementNode && (name.empty() || c->mName == name)) return c;
  return nullptr;
}

void XmlDocument::Append(XmlNode* parent, std::vector<std::shared_ptr<XmlNode>>& list,
                         std::shared_ptr<XmlNode> child) {
  child->mParent = parent;
  child->mIndex = list.size();
  list.push_back(std::move(child));
}

XmlDocument::XmlDocument(std::string_view text) {
  if (text.size() > kMaxBytes) throw UnsupportedFormatException("XML document too large");
  QXmlStreamReader r(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
  r.setNamespaceProcessing(false);
  r.setEntityExpansionLimit(1024);
  std::vector<std::shared_ptr<XmlNode>> open;
  std::size_t elements = 0;
  auto fail = [](const std::string& why) { throw UnsupportedFormatException("XML: " + why); };
  // A syntax error also ends this loop, so the reader's error is looked at after it.
  while (!r.atEnd()) {
    switch (r.readNext()) {
      case QXmlStreamReader::DTD:
        // A document type may name its DTD (nothing fetches it) but may not declare entities.
        if (!r.entityDeclarations().isEmpty() || !r.notationDeclarations().isEmpty())
          fail("entity declarations are not accepted");
        break;
      case QXmlStreamReader::StartElement: {
        // The stack holds the ancestors: with 128 open, an element at level 129 is refused.
        if (open.size() >= static_cast<std::size_t>(kMaxDepth)) fail("nested too deeply");
        if (++elements > kMaxElements) fail("more than " + std::to_string(kMaxElements) + " elements");
        auto node = std::make_shared<XmlNode>();
        node->mName = r.name().toString().toStdString();
        if (open.empty()) {
          if (mRoot) fail("more than one root element");
          mRoot = node;
        } else {
          Append(open.back().get(), open.back()->mChildren, node);
        }
        open.push_back(node);
        break;
      }
      case QXmlStreamReader::EndElement: {
        XmlNode* e = open.back().get();
        // Whitespace-only text is dropped where the element also holds elements.
        bool hasElement = false;
        for (const auto& c : e->mChildren) hasElement |= c->mKind == XmlNode::ElementNode;
        if (hasElement) {
          std::vector<std::shared_ptr<XmlNode>> kept;
          for (auto& c : e->mChildren) {
            if (c->mKind == XmlNode::TextNode &&
                c->mValue.find_first_not_of(" \t\r\n") == std::string::npos)
              continue;
            // Append numbers the kept nodes afresh. Children blank, a, blank, b at 0 to 3 become a
            // at 0 and b at 1; with the old numbers NextSibling would skip or miss nodes.
            Append(e, kept, c);
          }
          e->mChildren = std::move(kept);
        }
        open.pop_back();
        break;
      }
      case QXmlStreamReader::Characters: {
        // Text outside the root has no element to belong to.
        if (open.empty()) break;
        std::string t = r.text().toString().toStdString();
        auto& kids = open.back()->mChildren;
        if (!kids.empty() && kids.back()->mKind == XmlNode::TextNode) {
          kids.back()->mValue += t;  // one text node for text split by references or CDATA
        } else {
          auto node = std::make_shared<XmlNode>();
          node->mKind = XmlNode::TextNode;
          node->mValue = std::move(t);
          Append(open.back().get(), kids, node);
        }
        break;
      }
      case QXmlStreamReader::EntityReference:
        fail("unknown entity");
        break;
      default:
        break;
    }
  }
  // The reader's error goes first, since a malformed text may also have left no root.
  if (r.hasError()) fail(r.errorString().toStdString());
  if (!mRoot) fail("no root element");
}

}  // namespace platform
