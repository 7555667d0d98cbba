/*
 * Exercises folder items, special folders, binary and text streams, whole-file reads and writes,
 * and MemoryBlock, using real files in scratch folders. Results are mostly checked from outside
 * the classes, through stat, std::filesystem or a Python child. Output streams put their bytes in
 * place on Close or on destruction, so tests read a file back only after that. The write fault
 * hook stays set until it is cleared, and the umask belongs to the whole process, so the tests
 * that change them put them back. The permissions test has to run as root, because it changes
 * owners and expects files owned by uid 0.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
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

// The temporary stream closes at the end of the statement, so the bytes can be read by the next
// one.
void Put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string Get(const std::string& path) { return ReadWholeFile(path); }

// Names in a folder, hidden ones included, to see that no temporary file was left behind.
std::set<std::string> Names(const std::string& dir) {
  // directory_iterator leaves out only "." and "..", so a leftover temporary with a leading dot
  // would show up here.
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
  // Child makes an item for a name that need not exist yet.
  auto sub = folder->Child("sub");
  EXPECT_FALSE(sub->Exists());
  EXPECT_TRUE(sub->CreateAsFolder());
  EXPECT_TRUE(sub->CreateAsFolder());  // existing folder: no error
  struct stat st {};
  ASSERT_EQ(stat(sub->NativePath().c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions, which must be open to the owner
  // alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(sub->Parent()->NativePath(), dir);
  EXPECT_EQ(sub->Name(), "sub");

  auto deep = folder->Child("a")->Child("b")->Child("c");
  // Neither "a" nor "a/b" exists, so the missing parents have to be made as well.
  EXPECT_TRUE(deep->CreateFolderChain());
  EXPECT_TRUE(deep->Directory());

  // An empty name, a dot name or one with a slash gives null, so a name cannot lead out of the
  // folder.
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
  // The dot sorts before letters. The indices used below rest on this order: 1 is .hidden, 3
  // b.txt, 4 dangling, 5 link and 6 pipe.
  EXPECT_EQ(names, (std::vector<std::string>{".hidden", "a", "b.txt", "dangling", "link", "pipe", "sub"}));
  // With seven items the valid indices are 1 to 7, so 0 and 8 are the nearest ones outside.
  EXPECT_THROW(folder->Item(0), OutOfBoundsException);
  EXPECT_THROW(folder->Item(8), OutOfBoundsException);

  // The link is taken with TrueItem, because Item(5) would give b.txt instead.
  auto hidden = folder->Item(1), file = folder->Item(3), link = folder->TrueItem(5), pipe = folder->Item(6);
  EXPECT_FALSE(hidden->Visible());
  EXPECT_TRUE(file->Visible() && file->IsRegularFile() && !file->Directory() && !file->IsAlias());
  EXPECT_EQ(file->Length(), 5);
  EXPECT_TRUE(link->IsAlias());
  EXPECT_EQ(folder->Item(5)->NativePath(), fs::canonical(dir + "/b.txt").string());
  EXPECT_EQ(folder->Item(4), nullptr);  // dangling link
  // Exists asks about the target, so a link to nothing counts as missing although its name is in
  // the folder.
  EXPECT_FALSE(folder->TrueItem(4)->Exists());
  EXPECT_TRUE(pipe->Exists() && !pipe->IsRegularFile());
  EXPECT_EQ(BinaryStream::Open(pipe), nullptr);  // never block on a pipe

  // Modification date: local time of the file's mtime.
  struct timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
  // The first entry sets the access time and the second the modification time, which is the one
  // read back.
  ASSERT_EQ(utimensat(AT_FDCWD, file->NativePath().c_str(), times, 0), 0);
  EXPECT_EQ(file->ModificationDate().UnixTime(), 1700000000.0);
  EXPECT_THROW(folder->Child("nope")->ModificationDate(), IOException);

  // The link goes first, while its target is still there to prove untouched.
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
    // The test never makes this folder itself, so Preferences must have created it.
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
    // lstat looks at the name itself, so a link in place of the folder would not pass for one.
    ASSERT_EQ(lstat(temp->NativePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A folder of ours left open to others is closed again.
    chmod(temp->NativePath().c_str(), 0777);
    // The second call finds the folder at 0777 and must bring it back to 0700 before handing it
    // out.
    ASSERT_TRUE(SpecialFolder::Temporary());
    ASSERT_EQ(lstat(temp->NativePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A link planted in its place is refused.
    fs::remove(temp->NativePath());
    // The link leads to a real folder of the same user, so being a link is the only ground for the
    // refusal.
    fs::create_directory(dir + "/elsewhere");
    fs::create_symlink(dir + "/elsewhere", temp->NativePath());
    EXPECT_EQ(SpecialFolder::Temporary(), nullptr);
  }
  {
    // A runtime folder that does not exist is passed over, and the cache folder serves as the
    // parent instead.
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
    // Three 4-byte integers, three bytes of text and one single byte: 12 + 3 + 1 = 16.
    EXPECT_EQ(out->Position(), 16u);
    out->Close();
  }
  // The literal is split after \xEF because a hex escape takes in every hex digit that follows,
  // and "abc" are hex digits. The length is given because the text starts with zero bytes, which
  // would otherwise end it.
  EXPECT_EQ(Get(file->NativePath()), std::string("\0\0\0\1\xFF\xFF\xFF\xFE\xDE\xAD\xBE\xEF" "abc\x7F", 16));
  auto in = BinaryStream::Open(file);
  ASSERT_TRUE(in);
  EXPECT_EQ(in->Length(), 16u);
  EXPECT_EQ(in->ReadInt32(), 1);
  EXPECT_EQ(in->ReadInt32(), -2);
  EXPECT_EQ(in->ReadUInt32(), 0xDEADBEEFu);
  EXPECT_EQ(in->Read(3), "abc");
  EXPECT_EQ(in->ReadUInt8(), 0x7F);
  // Reading exactly the last byte is enough to reach the end; no failed read is needed first.
  EXPECT_TRUE(in->EndOfFile());

  // A read past the end throws and leaves the position, so the caller can stop cleanly.
  auto s = BinaryStream::FromBytes(std::string("\0\0\0\5ab", 6));
  EXPECT_EQ(s->ReadUInt32(), 5u);
  EXPECT_THROW(s->Read(5), IOException);
  EXPECT_EQ(s->Position(), 4u);
  EXPECT_EQ(s->Read(2), "ab");
  EXPECT_THROW(s->ReadInt32(), IOException);
  // Asking for nothing succeeds even at the very end.
  EXPECT_EQ(s->Read(0), "");
  // Low byte first, 0x34 is 52; in the default order the same bytes would give 0x34000000.
  auto little = BinaryStream::FromBytes(std::string("\x34\0\0\0", 4));
  little->LittleEndian = true;
  EXPECT_EQ(little->ReadUInt32(), 52u);

  EXPECT_EQ(BinaryStream::Open(FolderItem::FromPath(dir)->Child("missing")), nullptr);
  EXPECT_EQ(BinaryStream::Open(nullptr), nullptr);
  // A missing parent folder already shows at Create, as null, rather than at Close.
  EXPECT_EQ(BinaryStream::Create(FolderItem::FromPath(dir + "/no/such")->Child("f")), nullptr);
}

TEST(Streams, TextLines) {
  // CR LF counts as one line end, and a lone CR or LF as one each, so "\n\n" yields an empty line.
  // The last line is returned without any line end, and reading on after it gives an empty string.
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
  // ReadAll goes on from the current position and leaves line ends as they are.
  EXPECT_EQ(back->ReadAll(), "\nü\n");
}

TEST(Streams, FailedRewriteKeepsTheOldFile) {
  using test_hooks::WriteStep;
  std::string dir = testsupport::ScratchDir("atomic");
  const std::string path = dir + "/clipdata001";
  Put(path, "old contents");
  auto file = FolderItem::FromPath(path);
  for (WriteStep step : {WriteStep::CreateTemporary, WriteStep::WriteBytes, WriteStep::Sync, WriteStep::Rename}) {
    // The hook is asked at each step of a write, and returning true makes that step fail.
    test_hooks::SetWriteFaultHook([step](WriteStep s) { return s == step; });
    EXPECT_THROW(WriteFileAtomically(path, "new"), IOException);
    // Create and WriteInt32 get through even when making the temporary file is the failing step,
    // so a caller learns of a failed write only from Close.
    auto bin = BinaryStream::Create(file);
    bin->WriteInt32(1);
    EXPECT_THROW(bin->Close(), IOException);
    auto text = TextOutputStream::Create(file);
    text->WriteLine("x");
    EXPECT_THROW(text->Close(), IOException);
    // Cleared before the checks, since a hook left in place would also fail the later writes.
    test_hooks::SetWriteFaultHook({});
    EXPECT_EQ(Get(path), "old contents") << static_cast<int>(step);
    EXPECT_EQ(Names(dir), std::set<std::string>{"clipdata001"}) << static_cast<int>(step);
  }
  // A writer abandoned by an exception keeps the old file; one simply dropped writes it.
  try {
    // The stream is destroyed while the exception unwinds, and its destructor must tell this from
    // an ordinary end of scope, or half a record would replace the good file.
    auto bin = BinaryStream::Create(file);
    bin->Write("half");
    throw std::runtime_error("record failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(Get(path), "old contents");
  // The temporary stream dies at the end of the statement, and its destructor does the writing
  // without a Close.
  BinaryStream::Create(file)->Write("dropped");
  EXPECT_EQ(Get(path), "dropped");
  WriteFileAtomically(path, "new", 0600);
  EXPECT_EQ(Get(path), "new");
  EXPECT_EQ(Names(dir), std::set<std::string>{"clipdata001"});
}

// Reads never wait on what is no plain file, and a size limit is checked before a byte is read.
TEST(Streams, ReadsTakeOnlyPlainFilesWithinTheirLimit) {
  const std::string dir = testsupport::ScratchDir("reads");
  Put(dir + "/text", "0123456789");
  ASSERT_EQ(::mkfifo((dir + "/pipe").c_str(), 0600), 0);  // no writer: an open that waits never returns
  fs::create_symlink(dir + "/text", dir + "/link");
  fs::create_directory(dir + "/folder");
  std::ofstream(dir + "/sparse").close();
  // Extending an empty file sets its length to 4294967296 bytes without writing that much data.
  fs::resize_file(dir + "/sparse", uint64_t(4) << 30);
  struct Case {
    const char* what;
    std::string path;
    uint64_t limit;
    std::string whole;  // the bytes, or "refused: " and the start of the reason
    std::string start;  // the first 4 bytes, or "refused"
  };
  // The limit is inclusive: 10 bytes pass a limit of 10 and fail one of 9. It applies to the whole
  // read only, so ReadFileStart still returns 4 bytes from files over the limit.
  const std::vector<Case> cases = {
      {"a plain file", dir + "/text", 10, "0123456789", "0123"},
      {"a link to one", dir + "/link", UINT64_MAX, "0123456789", "0123"},
      {"a byte over the limit", dir + "/text", 9, "refused: the file holds 10 bytes", "0123"},
      {"4 GB over a 1 MB limit, not read", dir + "/sparse", 1u << 20, "refused: the file holds 4294967296 bytes",
       std::string(4, '\0')},
      {"a pipe", dir + "/pipe", UINT64_MAX, "refused: not a plain file", "refused"},
      {"a device", "/dev/zero", UINT64_MAX, "refused: not a plain file", "refused"},
      {"a folder", dir + "/folder", UINT64_MAX, "refused: not a plain file", "refused"},
      {"nothing", dir + "/missing", UINT64_MAX, "refused: cannot open", "refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string whole, start;
    try {
      whole = ReadWholeFile(c.path, c.limit);
    } catch (const FileTooLargeException& e) {
      whole = std::string("refused: ") + e.what();
      // The size must survive in 64 bits: 4294967296 cut to 32 bits would be 0.
      EXPECT_EQ(e.size, fs::file_size(c.path));
    } catch (const IOException& e) {
      whole = std::string("refused: ") + e.what();
    }
    // Compares only as far as the expected text goes, because a reason may continue after it.
    EXPECT_EQ(whole.substr(0, c.whole.size()), c.whole);
    try {
      start = ReadFileStart(c.path, 4);
    } catch (const IOException&) {
      start = "refused";
    }
    EXPECT_EQ(start, c.start);
    // For the same paths the streams report the refusal as null, not as an exception.
    if (start == "refused") {
      EXPECT_EQ(TextInputStream::Open(FolderItem::FromPath(c.path)), nullptr);
      EXPECT_EQ(BinaryStream::Open(FolderItem::FromPath(c.path)), nullptr);
    }
  }
  fs::remove_all(dir);
}

// A file as Python's os module sees it: "mode uid:gid links kind contents" (mode in octal with the
// set-ID bits, of
// the name itself, a link not followed; contents through the name, "-" when it is no plain file),
// or "absent".
std::string Look(const std::string& path) {
  // The script sits in single quotes for the shell, so it uses only double quotes inside, and the
  // path must not contain a single quote. lstat describes a link itself while isfile and open
  // follow it, so a link shows its own mode and owner with its target's contents.
  return testsupport::ShellOutput(
      "/usr/bin/python3 -c 'import os, stat, sys\n"
      "p = sys.argv[1]\n"
      "try: st = os.lstat(p)\n"
      "except FileNotFoundError: print(\"absent\"); sys.exit()\n"
      "kind = \"link\" if stat.S_ISLNK(st.st_mode) else \"file\" if stat.S_ISREG(st.st_mode) else \"other\"\n"
      "plain = os.path.isfile(p)\n"
      "body = open(p).read() if plain else \"-\"\n"
      "print(\"%o %d:%d %d %s %s\" % (st.st_mode & 0o7777, st.st_uid, st.st_gid, st.st_nlink, kind, body))' '" +
      path + "'");
}

TEST(Streams, WrittenFilesKeepTheirOwnersPermissions) {
  // Document goes through WriteDocumentFile, which keeps an existing file's owner and permission
  // bits. Private goes through WriteFileAtomically with its default mode, which leaves 0600
  // whatever was there.
  enum Writer { Document, Private };
  struct Case {
    const char* what;
    Writer writer;
    mode_t umask;
    std::string setup;  // shell commands in the folder, before the write
    std::string name;   // the name written
    bool asNobody;      // written by another user than the files' owner (root)
    // A new file gets 0666 less the umask: 644 with 022, 600 with 077. A link count of 2 with new
    // bytes under both names shows that the file was rewritten in place; a rename would leave the
    // other name on the old file.
    std::string look;   // Look(name) afterwards
    std::string other;  // "other" (another name, a link's target) afterwards, "" when none
    std::string refusal;  // part of the refusal's text; "" when the write succeeds
  };
  // 251 + 4 = 255 bytes, the usual limit for a name on Linux, so a temporary name cannot be formed
  // by adding to this one.
  const std::string longName = std::string(251, 'n') + ".txt";
  // In a sticky folder a link is followed only when it belongs to the writer or to the folder's
  // owner. Root writing through a link of 65534 in root's sticky folder is refused; root's own
  // link in a folder of 65534 works, and so does root's link in root's folder when 65534 writes.
  // Without the sticky bit the link's owner does not matter. Where the folder takes no new file,
  // or the owner could not be kept, the writer needs write permission on the file itself, hence
  // the 666.
  const std::vector<Case> cases = {
      {"a new file, umask 022", Document, 022, "", "f", false, "644 0:0 1 file new", "", ""},
      {"a new file, umask 077", Document, 077, "", "f", false, "600 0:0 1 file new", "", ""},
      {"a private file stays private", Document, 022, "printf old > f; chmod 600 f", "f", false,
       "600 0:0 1 file new", "", ""},
      {"another owner's file keeps owner and mode", Document, 022,
       "printf old > f; chmod 640 f; chown 65534:65534 f", "f", false, "640 65534:65534 1 file new", "", ""},
      {"a link: its target is written, the link stays", Document, 022,
       "printf old > other; chmod 600 other; ln -s other f", "f", false, "777 0:0 1 link new",
       "600 0:0 1 file new", ""},
      {"a hard link: both names see the new bytes", Document, 022, "printf old > f; chmod 640 f; ln f other", "f",
       false, "640 0:0 2 file new", "640 0:0 2 file new", ""},
      {"a name of 255 bytes", Document, 022, "", longName, false, "644 0:0 1 file new", "", ""},
      {"a folder that takes no new file: written in place", Document, 022,
       "printf old > f; chmod 666 f; chmod 755 .", "f", true, "666 0:0 1 file new", "", ""},
      {"an owner that cannot be kept: written in place", Document, 022,
       "printf old > f; chmod 666 f; chmod 777 .", "f", true, "666 0:0 1 file new", "", ""},
      {"a link to nothing is refused", Document, 022, "ln -s other f", "f", false, "777 0:0 1 link -", "absent",
       "does not exist"},
      {"a pipe is refused", Document, 022, "mkfifo -m 600 f", "f", false, "600 0:0 1 other -", "",
       "not a plain file"},
      {"set-user-ID and set-group-ID are not kept", Document, 022, "printf old > f; chmod 6755 f", "f", false,
       "755 0:0 1 file new", "", ""},
      {"written in place, a set-user-ID file loses the bit", Document, 022, "printf old > f; chmod 4755 f; ln f other",
       "f", false, "755 0:0 2 file new", "755 0:0 2 file new", ""},
      {"another user's link in a sticky shared folder is not followed", Document, 022,
       "printf old > other; ln -s other f; chown -h 65534:65534 f; chmod 1777 .", "f", false,
       "777 65534:65534 1 link old", "644 0:0 1 file old", "not followed"},
      {"the folder owner's link in a sticky shared folder is followed", Document, 022,
       "printf old > other; chmod 666 other; ln -s other f; chmod 1777 .", "f", true, "777 0:0 1 link new",
       "666 0:0 1 file new", ""},
      {"one's own link in another user's sticky folder is followed", Document, 022,
       "printf old > other; ln -s other f; chmod 1777 .; chown 65534 .", "f", false, "777 0:0 1 link new",
       "644 0:0 1 file new", ""},
      {"another user's link in a folder that is not sticky is followed", Document, 022,
       "printf old > other; ln -s other f; chown -h 65534:65534 f; chmod 777 .", "f", false,
       "777 65534:65534 1 link new", "644 0:0 1 file new", ""},
      {"the program's own file is 0600 whatever was there", Private, 022, "printf old > f; chmod 644 f", "f",
       false, "600 0:0 1 file new", "", ""},
      {"the program's own file with a name of 255 bytes", Private, 022, "", longName, false,
       "600 0:0 1 file new", "", ""},
  };
  const std::string dir = testsupport::ScratchDir("owners");
  ::chmod(fs::path(dir).parent_path().c_str(), 0755);  // others reach it, whatever the umask
  // Kept so that the umask can be restored for the tests that follow.
  const mode_t before = ::umask(022);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a new folder, because setups also change the owner and mode of the
    // folder itself.
    fs::remove_all(dir);
    fs::create_directory(dir);
    ::chmod(dir.c_str(), 0755);
    // The braces need at least one command, so an empty setup becomes the no-op ":". The umask is
    // 022 at this point in every round, which is why files made without a chmod come out as 644.
    ASSERT_EQ(std::system(("cd '" + dir + "' && { " + (c.setup.empty() ? ":" : c.setup) + "; }").c_str()), 0);
    const std::string path = dir + "/" + c.name;
    // Shared by both branches below; each catches the IOException on its own side of the fork.
    const auto write = [&] {
      if (c.writer == Private) WriteFileAtomically(path, "new");
      else WriteDocumentFile(path, "new");
    };
    std::string refusal;
    if (c.asNobody) {
      // The write as another user, in a child process of its own.
      int pipefd[2];
      ASSERT_EQ(::pipe(pipefd), 0);
      // Giving up root cannot be undone, so only a child may do it; the parent still needs root
      // for later cases.
      const pid_t child = ::fork();
      if (child == 0) {
        ::close(pipefd[0]);
        // Stays empty when the write succeeds. The text goes back through the pipe, since the
        // child's memory is not shared with the parent.
        std::string what;
        // Groups and gid go before the uid, because without root the process could no longer
        // change them.
        if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0) {
          ::umask(c.umask);
          try {
            write();
          } catch (const IOException& e) {
            what = std::string("refused: ") + e.what();
          }
        } else {
          what = "refused: cannot become another user";
        }
        (void)!::write(pipefd[1], what.data(), what.size());
        ::_exit(0);
      }
      ::close(pipefd[1]);
      // The parent has closed its own write end, so the read loop ends once the child exits.
      // Reading comes before waitpid, so the child cannot get stuck on a full pipe.
      char buf[512];
      ssize_t n;
      while ((n = ::read(pipefd[0], buf, sizeof buf)) > 0) refusal.append(buf, static_cast<std::size_t>(n));
      ::close(pipefd[0]);
      int status = 0;
      ::waitpid(child, &status, 0);
    } else {
      ::umask(c.umask);
      try {
        write();
      } catch (const IOException& e) {
        refusal = std::string("refused: ") + e.what();
      }
      ::umask(022);
    }
    if (c.refusal.empty()) {
      EXPECT_EQ(refusal, "");
    } else {
      EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
    }
    // Checked after refusals too, where it shows that the name was left as the setup made it. The
    // newline is the one Python's print adds.
    EXPECT_EQ(Look(path), c.look + "\n");
    if (!c.other.empty()) {
      EXPECT_EQ(Look(dir + "/other"), c.other + "\n");
    }
    // Nothing is left beside the file.
    for (const auto& n : Names(dir)) EXPECT_NE(n[0], '.') << n;
  }
  ::umask(before);
  ::chmod(dir.c_str(), 0755);
}

TEST(MemoryBlock, ByteOrderAndBounds) {
  MemoryBlock m(8);
  // Stored low byte first as 44 33 22 11.
  m.SetUInt32Value(0, 0x11223344);
  EXPECT_EQ(m.Byte(0), 0x44);  // little-endian by default
  // Changing the order moves no bytes; it only changes how they are read, so the same four now
  // give 0x44332211.
  m.LittleEndian = false;
  EXPECT_EQ(m.UInt32Value(0), 0x44332211u);
  m.SetDoubleValue(0, 86400.0);
  // 86400 is 1.318359375 * 2^16, so the biased exponent is 1023 + 16 = 0x40F and the fraction
  // starts with 518, giving 40 F5 18 and zeros.
  EXPECT_EQ(m.StringValue(0, 8), std::string("\x40\xF5\x18\x00\x00\x00\x00\x00", 8));
  EXPECT_EQ(m.DoubleValue(0), 86400.0);
  m.SetInt16Value(6, -2);
  // -2 in 16 bits is 0xFFFE, which reads as 65534 when unsigned.
  EXPECT_EQ(m.UInt16Value(6), 0xFFFEu);
  EXPECT_EQ(m.Int16Value(6), -2);
  EXPECT_THROW(m.Byte(8), OutOfBoundsException);
  // Four bytes from offset 5 would end at 9, past the size of 8; offset 4 is the last that fits.
  EXPECT_THROW(m.Int32Value(5), OutOfBoundsException);
  // 4 + SIZE_MAX wraps round to 3, so a check on the plain sum would let this through.
  EXPECT_THROW(m.StringValue(4, SIZE_MAX), OutOfBoundsException);
  EXPECT_THROW(m.SetStringValue(7, "ab"), OutOfBoundsException);
  EXPECT_EQ(MemoryBlock::FromBytes("xyz").Size(), 3u);
}
