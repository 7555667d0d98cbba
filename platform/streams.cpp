#include "platform/streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/exceptions.h"
#include "platform/log.h"

namespace platform {
namespace {

std::function<bool(test_hooks::WriteStep)>& FaultHook() {
  static std::function<bool(test_hooks::WriteStep)> hook;
  return hook;
}

bool Fault(test_hooks::WriteStep step) { return FaultHook() && FaultHook()(step); }

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool FolderExists(const FolderItemPtr& file) {
  if (!file) return false;
  FolderItemPtr parent = file->Parent();
  return parent && parent->Directory() && !file->Directory();
}

}  // namespace

void test_hooks::SetWriteFaultHook(std::function<bool(WriteStep)> hook) { FaultHook() = std::move(hook); }

void WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned mode) {
  using test_hooks::WriteStep;
  const std::string folder = FolderOf(path);
  std::size_t slash = path.rfind('/');
  std::string temp = folder + "/." + (slash == std::string::npos ? path : path.substr(slash + 1)) + ".XXXXXX";
  int fd = Fault(WriteStep::CreateTemporary) ? -1 : ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) throw IOException("cannot create a file beside " + path);
  const auto fail = [&](const std::string& what) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw IOException(what + " " + path);
  };
  if (Fault(WriteStep::WriteBytes) || !WriteAll(fd, bytes)) fail("cannot write");
  if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) fail("cannot set the mode of");
  if (Fault(WriteStep::Sync) || ::fsync(fd) != 0) fail("cannot sync");
  if (::close(fd) != 0) {
    ::unlink(temp.c_str());
    throw IOException("cannot close " + path);
  }
  if (Fault(WriteStep::Rename) || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    throw IOException("cannot replace " + path);
  }
  // Make the rename itself durable; a failure here leaves the new file in place.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

std::string ReadWholeFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw IOException("cannot open " + path);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw IOException("not a readable file: " + path);
  }
  std::string out;
  out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      throw IOException("cannot read " + path);
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

AtomicFileWriter::AtomicFileWriter(std::string path)
    : mPath(std::move(path)), mUncaught(std::uncaught_exceptions()) {}

AtomicFileWriter::~AtomicFileWriter() {
  if (mDone) return;
  if (std::uncaught_exceptions() > mUncaught) return;  // the writer failed midway: keep the old file
  try {
    Commit();
  } catch (const std::exception& e) {
    DebugLog(e.what());
  }
}

void AtomicFileWriter::Commit() {
  if (mDone) return;
  mDone = true;
  WriteFileAtomically(mPath, mBuffer);
}

// ---- BinaryStream ----

std::shared_ptr<BinaryStream> BinaryStream::Open(const FolderItemPtr& file) {
  if (!file || !file->IsRegularFile()) return nullptr;
  try {
    std::shared_ptr<BinaryStream> s(new BinaryStream());
    s->mData = ReadWholeFile(file->NativePath());
    return s;
  } catch (const IOException&) {
    return nullptr;
  }
}

std::shared_ptr<BinaryStream> BinaryStream::Create(const FolderItemPtr& file) {
  if (!FolderExists(file)) return nullptr;
  std::shared_ptr<BinaryStream> s(new BinaryStream());
  s->mWriter = std::make_unique<AtomicFileWriter>(file->NativePath());
  return s;
}

std::shared_ptr<BinaryStream> BinaryStream::FromBytes(std::string bytes) {
  std::shared_ptr<BinaryStream> s(new BinaryStream());
  s->mData = std::move(bytes);
  return s;
}

BinaryStream::~BinaryStream() = default;

uint64_t BinaryStream::Length() const { return mWriter ? mWriter->Buffer().size() : mData.size(); }

void BinaryStream::SetPosition(uint64_t p) { mPos = p > Length() ? Length() : p; }

void BinaryStream::Need(std::size_t n) const {
  if (mWriter) throw IOException("stream is open for writing");
  if (mPos > mData.size() || n > mData.size() - mPos) throw IOException("read past the end of the stream");
}

uint32_t BinaryStream::ReadUInt32() {
  Need(4);
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    uint32_t b = static_cast<unsigned char>(mData[mPos + (LittleEndian ? 3 - i : i)]);
    v = (v << 8) | b;
  }
  mPos += 4;
  return v;
}

int32_t BinaryStream::ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }

uint8_t BinaryStream::ReadUInt8() {
  Need(1);
  return static_cast<uint8_t>(mData[mPos++]);
}

std::string BinaryStream::Read(std::size_t n) {
  Need(n);
  std::string out = mData.substr(mPos, n);
  mPos += n;
  return out;
}

std::string BinaryStream::ReadAll() {
  Need(0);
  return Read(mData.size() - mPos);
}

void BinaryStream::Write(std::string_view bytes) {
  if (!mWriter || mWriter->Done()) throw IOException("stream is not open for writing");
  std::string& b = mWriter->Buffer();
  if (mPos > b.size()) mPos = b.size();
  std::size_t overlap = std::min<std::size_t>(bytes.size(), b.size() - mPos);
  b.replace(mPos, overlap, bytes);
  mPos += bytes.size();
}

void BinaryStream::WriteUInt32(uint32_t v) {
  char bytes[4];
  for (int i = 0; i < 4; ++i) bytes[LittleEndian ? i : 3 - i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  Write(std::string_view(bytes, 4));
}

void BinaryStream::WriteInt32(int32_t v) { WriteUInt32(static_cast<uint32_t>(v)); }

void BinaryStream::WriteUInt8(uint8_t v) {
  char c = static_cast<char>(v);
  Write(std::string_view(&c, 1));
}

void BinaryStream::Close() {
  if (mClosed) return;
  mClosed = true;
  if (mWriter) mWriter->Commit();
}

// ---- TextInputStream ----

std::shared_ptr<TextInputStream> TextInputStream::Open(const FolderItemPtr& file) {
  if (!file || !file->IsRegularFile()) return nullptr;
  try {
    return FromBytes(ReadWholeFile(file->NativePath()));
  } catch (const IOException&) {
    return nullptr;
  }
}

std::shared_ptr<TextInputStream> TextInputStream::FromBytes(std::string bytes) {
  auto s = std::make_shared<TextInputStream>();
  s->mData = std::move(bytes);
  return s;
}

std::string TextInputStream::ReadLine() {
  std::size_t end = mData.find_first_of("\r\n", mPos);
  if (end == std::string::npos) {
    std::string out = mData.substr(mPos);
    mPos = mData.size();
    return out;
  }
  std::string out = mData.substr(mPos, end - mPos);
  mPos = end + 1;
  if (mData[end] == '\r' && mPos < mData.size() && mData[mPos] == '\n') ++mPos;
  return out;
}

std::string TextInputStream::ReadAll() {
  std::string out = mData.substr(mPos);
  mPos = mData.size();
  return out;
}

// ---- TextOutputStream ----

std::shared_ptr<TextOutputStream> TextOutputStream::Create(const FolderItemPtr& file) {
  if (!FolderExists(file)) return nullptr;
  auto s = std::make_shared<TextOutputStream>();
  s->mWriter = std::make_unique<AtomicFileWriter>(file->NativePath());
  return s;
}

void TextOutputStream::Write(std::string_view text) {
  if (mWriter->Done()) throw IOException("stream is closed");
  mWriter->Append(text);
}

void TextOutputStream::WriteLine(std::string_view line) {
  Write(line);
  Write("\n");
}

void TextOutputStream::Close() { mWriter->Commit(); }

}  // namespace platform
