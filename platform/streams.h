#pragma once
// Binary and text streams on files. Streams are held by std::shared_ptr. A stream created for
// writing replaces its file only when it is closed complete: the bytes go to a temporary file in
// the same folder, which is synced and renamed over the old one, so a failed write keeps the old
// file.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/exceptions.h"
#include "platform/files.h"

namespace platform {

// Replaces the file at path with bytes (temporary file in the same folder, fsync, rename), with
// exactly the given mode: for the program's own files. Throws IOException on failure; the old
// file is then unchanged.
void WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned mode = 0600);
// Writes a file the user chose (a saved or exported clip). A new file gets the folder's default
// permissions (0666 less the umask); a replaced file keeps its mode and owner, and stays whole
// until the new one is complete; its set-user-ID and set-group-ID bits are never kept. Saving over
// a symbolic link writes its target, except for a link in a sticky folder open to everyone that
// belongs neither to the user nor to the folder's owner: that is refused. A file with other
// hard links, one whose owner cannot be kept, or one in a folder that takes no new file is
// rewritten in place, so that every name sees the new bytes (room is taken first: a full disk
// changes nothing). Throws IOException whose text is a sentence for the user saying why (a link
// to nothing, not a plain file, no permission, a full disk...).
void WriteDocumentFile(const std::string& path, std::string_view bytes);
// A plain file that holds more bytes than its reader takes; nothing of it was read.
struct FileTooLargeException : IOException {
  explicit FileTooLargeException(uint64_t bytes)
      : IOException("the file holds " + std::to_string(bytes) + " bytes"), size(bytes) {}
  uint64_t size;
};
// The whole contents of a regular file. It is opened without waiting and examined through what
// was opened: a pipe, a device or a folder under the name is refused at once, never read. Its size
// is checked before a byte is read. IOException when it cannot be read or is no plain file;
// FileTooLargeException when it holds more than maxBytes.
std::string ReadWholeFile(const std::string& path, uint64_t maxBytes = UINT64_MAX);
// The first n bytes of a regular file (fewer when it is shorter), opened the same way.
std::string ReadFileStart(const std::string& path, std::size_t n);
// True when the bytes can be a text file of ours: no zero byte and no control character other
// than tab and the line ends.
bool LooksLikeText(std::string_view bytes);

// Collects what is written and commits it with WriteFileAtomically. Commit() throws on failure.
// A writer dropped without Commit() commits itself unless it is dropped while an exception
// unwinds (then the old file stays); a failure there is logged, since a destructor cannot throw.
class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(std::string path);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
  void Append(std::string_view bytes) { mBuffer.append(bytes); }
  std::string& Buffer() { return mBuffer; }
  void Commit();
  void Discard() { mDone = true; }
  bool Done() const { return mDone; }

 private:
  std::string mPath;
  std::string mBuffer;
  bool mDone = false;
  int mUncaught;
};

class BinaryStream {
 public:
  // Opens an existing regular file for reading; nullptr when it cannot be read.
  static std::shared_ptr<BinaryStream> Open(const FolderItemPtr& file);
  // Creates (or replaces, on Close) a file for writing; nullptr when file is nil or its folder
  // does not exist.
  static std::shared_ptr<BinaryStream> Create(const FolderItemPtr& file);
  // A read stream over bytes in memory.
  static std::shared_ptr<BinaryStream> FromBytes(std::string bytes);

  ~BinaryStream();

  // Integers are big-endian unless LittleEndian is set. A read past the end throws IOException and
  // leaves the position where it was.
  bool LittleEndian = false;
  int32_t ReadInt32();
  uint32_t ReadUInt32();
  uint8_t ReadUInt8();
  std::string Read(std::size_t n);
  std::string ReadAll();  // the rest of the stream
  void WriteInt32(int32_t v);
  void WriteUInt32(uint32_t v);
  void WriteUInt8(uint8_t v);
  void Write(std::string_view bytes);

  uint64_t Position() const { return mPos; }
  void SetPosition(uint64_t p);  // clamped to Length()
  uint64_t Length() const;
  bool EndOfFile() const { return mPos >= Length(); }  // the platform's EOF
  // Ends the stream; for a created file this writes it, and throws IOException when that fails.
  void Close();

 private:
  BinaryStream() = default;
  void Need(std::size_t n) const;
  std::string mData;  // read streams
  std::unique_ptr<AtomicFileWriter> mWriter;
  uint64_t mPos = 0;
  bool mClosed = false;
};

class TextInputStream {
 public:
  static std::shared_ptr<TextInputStream> Open(const FolderItemPtr& file);  // nullptr on failure
  static std::shared_ptr<TextInputStream> FromBytes(std::string bytes);
  // The next line without its end ("\n", "\r\n" or "\r"); empty at the end.
  std::string ReadLine();
  std::string ReadAll();
  bool EndOfFile() const { return mPos >= mData.size(); }
  void Close() {}

 private:
  std::string mData;
  std::size_t mPos = 0;
};

class TextOutputStream {
 public:
  // Creates (or replaces, on Close) a text file; nullptr when file is nil or its folder is missing.
  static std::shared_ptr<TextOutputStream> Create(const FolderItemPtr& file);
  void WriteLine(std::string_view line);  // the line and "\n"
  void Write(std::string_view text);
  void Close();  // writes the file; IOException when that fails

 private:
  std::unique_ptr<AtomicFileWriter> mWriter;
};

namespace test_hooks {
// Fault injection for the atomic writer: the hook is asked at each step and a true answer makes
// that step fail. Pass an empty function to remove it.
enum class WriteStep { CreateTemporary, WriteBytes, Sync, Rename };
void SetWriteFaultHook(std::function<bool(WriteStep)> hook);
}  // namespace test_hooks

}  // namespace platform
