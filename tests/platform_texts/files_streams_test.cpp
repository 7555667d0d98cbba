#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <set>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/memory_block.h"
#include "platform/streams.h"
#include "tests/support/test_support.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

void Put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string Get(const std::string& path) { return ReadWholeFile(path); }

// Names in a folder, hidden ones included, to see that no temporary file was left behind.
std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

using EnvGuard = testsupport::ScopedEnv;

}  // namespace

TEST(Files, FolderItems) {
  std::string dir = testsupport::ScratchDir("items");
  auto folder = FolderItem::FromPath(dir);
  ASSERT_TRUE(folder && folder->Directory());
  auto sub = folder->Child("sub");
  EXPECT_FALSE(sub->Exists());
  EXPECT_TRUE(sub->CreateAsFolder());
  EXPECT_TRUE(sub->CreateAsFolder());  // existing folder: no error
  struct stat st {};
  ASSERT_EQ(stat(sub->NativePath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(sub->Parent()->NativePath(), dir);
  EXPECT_EQ(sub->Name(), "sub");

  auto deep = folder->Child("a")->Child("b")->Child("c");
  EXPECT_TRUE(deep->CreateFolderChain());
  EXPECT_TRUE(deep->Directory());

  for (const char* bad : {"", ".", "..", "x/y", "../etc"}) EXPECT_EQ(folder->Child(bad), nullptr) << bad;
  EXPECT_EQ(FolderItem::FromPath("relative/path"), nullptr);
  EXPECT_EQ(FolderItem::FromPath("/")->Parent(), nullptr);

  Put(dir + "/b.txt", "hello");
  Put(dir + "/.hidden", "x");
  fs::create_symlink(dir + "/b.txt", dir + "/link");
  fs::create_symlink(dir + "/missing", dir + "/dangling");
  ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);

  // Items in name order, 1-based, links resolved by Item and kept by TrueItem.
  ASSERT_EQ(folder->Count(), 7);
  std::vector<std::string> names;
  for (int i = 1; i <= folder->Count(); ++i) names.push_back(folder->TrueItem(i)->Name());
  EXPECT_EQ(names, (std::vector<std::string>{".hidden", "a", "b.txt", "dangling", "link", "pipe", "sub"}));
  EXPECT_THROW(folder->Item(0), OutOfBoundsException);
  EXPECT_THROW(folder->Item(8), OutOfBoundsException);

  auto hidden = folder->Item(1), file = folder->Item(3), link = folder->TrueItem(5), pipe = folder->Item(6);
  EXPECT_FALSE(hidden->Visible());
  EXPECT_TRUE(file->Visible() && file->IsRegularFile() && !file->Directory() && !file->IsAlias());
  EXPECT_EQ(file->Length(), 5);
  EXPECT_TRUE(link->IsAlias());
  EXPECT_EQ(folder->Item(5)->NativePath(), fs::canonical(dir + "/b.txt").string());
  EXPECT_EQ(folder->Item(4), nullptr);  // dangling link
  EXPECT_FALSE(folder->TrueItem(4)->Exists());
  EXPECT_TRUE(pipe->Exists() && !pipe->IsRegularFile());
  EXPECT_EQ(BinaryStream::Open(pipe), nullptr);  // never block on a pipe

  // Modification date: local time of the file's mtime.
  struct timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, file->NativePath().c_str(), times, 0), 0);
  EXPECT_EQ(file->ModificationDate().UnixTime(), 1700000000.0);
  EXPECT_THROW(folder->Child("nope")->ModificationDate(), IOException);

  EXPECT_TRUE(link->Delete());  // removes the link, not its target
  EXPECT_TRUE(file->Exists());
  EXPECT_TRUE(file->Delete());
  EXPECT_FALSE(file->Exists());
  EXPECT_FALSE(file->Delete());
  EXPECT_FALSE(folder->Child("a")->Delete());  // a folder that is not empty stays
}

TEST(Files, SpecialFolders) {
  std::string dir = testsupport::ScratchDir("special");
  {
    EnvGuard config("XDG_CONFIG_HOME", dir + "/config");
    auto prefs = SpecialFolder::Preferences();
    ASSERT_TRUE(prefs);
    EXPECT_EQ(prefs->NativePath(), dir + "/config");
    EXPECT_TRUE(prefs->Directory());
  }
  {
    EnvGuard config("XDG_CONFIG_HOME", "relative");  // not absolute: ignored
    EnvGuard home("HOME", dir + "/home");
    EXPECT_EQ(SpecialFolder::Preferences()->NativePath(), dir + "/home/.config");
  }
  {
    ASSERT_EQ(mkdir((dir + "/run").c_str(), 0700), 0);
    EnvGuard run("XDG_RUNTIME_DIR", dir + "/run");
    auto temp = SpecialFolder::Temporary();
    ASSERT_TRUE(temp);
    EXPECT_EQ(temp->Parent()->NativePath(), dir + "/run");
    struct stat st {};
    ASSERT_EQ(lstat(temp->NativePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A folder of ours left open to others is closed again.
    chmod(temp->NativePath().c_str(), 0777);
    ASSERT_TRUE(SpecialFolder::Temporary());
    ASSERT_EQ(lstat(temp->NativePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A link planted in its place is refused.
    fs::remove(temp->NativePath());
    fs::create_directory(dir + "/elsewhere");
    fs::create_symlink(dir + "/elsewhere", temp->NativePath());
    EXPECT_EQ(SpecialFolder::Temporary(), nullptr);
  }
  {
    EnvGuard run("XDG_RUNTIME_DIR", dir + "/no-such-folder");
    EnvGuard cache("XDG_CACHE_HOME", dir + "/cache");
    auto temp = SpecialFolder::Temporary();
    ASSERT_TRUE(temp);
    EXPECT_EQ(temp->Parent()->NativePath(), dir + "/cache");
  }
}

TEST(Streams, BinaryRoundTripIsBigEndian) {
  std::string dir = testsupport::ScratchDir("binary");
  auto file = FolderItem::FromPath(dir)->Child("clips");
  {
    auto out = BinaryStream::Create(file);
    ASSERT_TRUE(out);
    out->WriteInt32(1);
    out->WriteInt32(-2);
    out->WriteUInt32(0xDEADBEEF);
    out->Write("abc");
    out->WriteUInt8(0x7F);
    EXPECT_EQ(out->Position(), 16u);
    out->Close();
  }
  EXPECT_EQ(Get(file->NativePath()), std::string("\0\0\0\1\xFF\xFF\xFF\xFE\xDE\xAD\xBE\xEF" "abc\x7F", 16));
  auto in = BinaryStream::Open(file);
  ASSERT_TRUE(in);
  EXPECT_EQ(in->Length(), 16u);
  EXPECT_EQ(in->ReadInt32(), 1);
  EXPECT_EQ(in->ReadInt32(), -2);
  EXPECT_EQ(in->ReadUInt32(), 0xDEADBEEFu);
  EXPECT_EQ(in->Read(3), "abc");
  EXPECT_EQ(in->ReadUInt8(), 0x7F);
  EXPECT_TRUE(in->EndOfFile());

  // A read past the end throws and leaves the position, so the caller can stop cleanly.
  auto s = BinaryStream::FromBytes(std::string("\0\0\0\5ab", 6));
  EXPECT_EQ(s->ReadUInt32(), 5u);
  EXPECT_THROW(s->Read(5), IOException);
  EXPECT_EQ(s->Position(), 4u);
  EXPECT_EQ(s->Read(2), "ab");
  EXPECT_THROW(s->ReadInt32(), IOException);
  EXPECT_EQ(s->Read(0), "");
  auto little = BinaryStream::FromBytes(std::string("\x34\0\0\0", 4));
  little->LittleEndian = true;
  EXPECT_EQ(little->ReadUInt32(), 52u);

  EXPECT_EQ(BinaryStream::Open(FolderItem::FromPath(dir)->Child("missing")), nullptr);
  EXPECT_EQ(BinaryStream::Open(nullptr), nullptr);
  EXPECT_EQ(BinaryStream::Create(FolderItem::FromPath(dir + "/no/such")->Child("f")), nullptr);
}

TEST(Streams, TextLines) {
  auto in = TextInputStream::FromBytes("one\r\ntwo\rthree\n\nfünf");
  std::vector<std::string> lines;
  while (!in->EndOfFile()) lines.push_back(in->ReadLine());
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "", "fünf"}));
  EXPECT_EQ(in->ReadLine(), "");

  std::string dir = testsupport::ScratchDir("text");
  auto file = FolderItem::FromPath(dir)->Child("info.txt");
  auto out = TextOutputStream::Create(file);
  ASSERT_TRUE(out);
  out->WriteLine("a");
  out->WriteLine("");
  out->WriteLine("ü");
  out->Close();
  EXPECT_EQ(Get(file->NativePath()), "a\n\nü\n");
  auto back = TextInputStream::Open(file);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->ReadLine(), "a");
  EXPECT_EQ(back->ReadAll(), "\nü\n");
}

TEST(Streams, FailedRewriteKeepsTheOldFile) {
  using test_hooks::WriteStep;
  std::string dir = testsupport::ScratchDir("atomic");
  const std::string path = dir + "/clipdata001";
  Put(path, "old contents");
  auto file = FolderItem::FromPath(path);
  for (WriteStep step : {WriteStep::CreateTemporary, WriteStep::WriteBytes, WriteStep::Sync, WriteStep::Rename}) {
    test_hooks::SetWriteFaultHook([step](WriteStep s) { return s == step; });
    EXPECT_THROW(WriteFileAtomically(path, "new"), IOException);
    auto bin = BinaryStream::Create(file);
    bin->WriteInt32(1);
    EXPECT_THROW(bin->Close(), IOException);
    auto text = TextOutputStream::Create(file);
    text->WriteLine("x");
    EXPECT_THROW(text->Close(), IOException);
    test_hooks::SetWriteFaultHook({});
    EXPECT_EQ(Get(path), "old contents") << static_cast<int>(step);
    EXPECT_EQ(Names(dir), std::set<std::string>{"clipdata001"}) << static_cast<int>(step);
  }
  // A writer abandoned by an exception keeps the old file; one simply dropped writes it.
  try {
    auto bin = BinaryStream::Create(file);
    bin->Write("half");
    throw std::runtime_error("record failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(Get(path), "old contents");
  BinaryStream::Create(file)->Write("dropped");
  EXPECT_EQ(Get(path), "dropped");
  WriteFileAtomically(path, "new", 0600);
  EXPECT_EQ(Get(path), "new");
  EXPECT_EQ(Names(dir), std::set<std::string>{"clipdata001"});
}

TEST(MemoryBlock, ByteOrderAndBounds) {
  MemoryBlock m(8);
  m.SetUInt32Value(0, 0x11223344);
  EXPECT_EQ(m.Byte(0), 0x44);  // little-endian by default
  m.LittleEndian = false;
  EXPECT_EQ(m.UInt32Value(0), 0x44332211u);
  m.SetDoubleValue(0, 86400.0);
  EXPECT_EQ(m.StringValue(0, 8), std::string("\x40\xF5\x18\x00\x00\x00\x00\x00", 8));
  EXPECT_EQ(m.DoubleValue(0), 86400.0);
  m.SetInt16Value(6, -2);
  EXPECT_EQ(m.UInt16Value(6), 0xFFFEu);
  EXPECT_EQ(m.Int16Value(6), -2);
  EXPECT_THROW(m.Byte(8), OutOfBoundsException);
  EXPECT_THROW(m.Int32Value(5), OutOfBoundsException);
  EXPECT_THROW(m.StringValue(4, SIZE_MAX), OutOfBoundsException);
  EXPECT_THROW(m.SetStringValue(7, "ab"), OutOfBoundsException);
  EXPECT_EQ(MemoryBlock::FromBytes("xyz").Size(), 3u);
}
