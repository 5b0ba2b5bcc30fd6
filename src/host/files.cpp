/*
 * Offers file calls that return int error codes and give results through out-parameters, on top of
 * one shared real file system. DosFile holds at most one open file: Open fills the slot, Close or
 * the next Open empties it, and the calls between unwrap a Result into code and value. With
 * nothing open, those calls give kDosInvalidHandle, while Close succeeds.
 */
#include "host/files.h"

namespace host {

namespace {

RealFileSystem realFiles;

}  // namespace

std::optional<std::string> FindDirectoryEntry(const std::string& directory,
                                              const std::string& name) {
  return realFiles.FindDirectoryEntry(directory, name);
}

int DosFile::Open(const std::string& dosPath, OpenMode mode) {
  // Lets go of the earlier file before the new one is tried, so a failed Open leaves nothing open.
  file_.reset();
  Result<std::unique_ptr<File>> opened = realFiles.Open(dosPath, mode);
  if (!opened) return opened.error();
  file_ = std::move(*opened);
  return kDosOk;
}

int DosFile::Close() {
  if (!file_) return kDosOk;
  const DosError error = file_->Close();
  // Dropped even when closing failed, so a second Close returns kDosOk.
  file_.reset();
  return error;
}

int DosFile::Read(void* buffer, size_t size, size_t* got) {
  *got = 0;
  if (!file_) return kDosInvalidHandle;
  Result<size_t> n = file_->Read(buffer, size);
  if (!n) return n.error();
  *got = *n;
  return kDosOk;
}

int DosFile::ReadAll(std::vector<uint8_t>* bytes) {
  // Cleared first, so a failure leaves the caller no bytes from an earlier read.
  bytes->clear();
  if (!file_) return kDosInvalidHandle;
  Result<std::vector<uint8_t>> all = file_->ReadAll();
  if (!all) return all.error();
  *bytes = std::move(*all);
  return kDosOk;
}

int DosFile::Write(const void* buffer, size_t size) {
  return file_ ? file_->Write(buffer, size) : kDosInvalidHandle;
}

int DosFile::Seek(int64_t offset) { return file_ ? file_->Seek(offset) : kDosInvalidHandle; }

int DosFile::Size(int64_t* size) {
  *size = 0;
  if (!file_) return kDosInvalidHandle;
  Result<int64_t> n = file_->Size();
  if (!n) return n.error();
  *size = *n;
  return kDosOk;
}

int DosFile::Truncate(int64_t size) { return file_ ? file_->Truncate(size) : kDosInvalidHandle; }
int DosFile::LockExclusive() { return file_ ? file_->LockExclusive() : kDosInvalidHandle; }
int DosFile::Unlock() { return file_ ? file_->Unlock() : kDosInvalidHandle; }
int DosFile::Sync() { return file_ ? file_->Sync() : kDosInvalidHandle; }

int ReplaceFileAtomically(const std::string& dosPath, const std::vector<std::string>& chunks,
                          void (*afterEachChunk)(size_t index, void* context), void* context) {
  // The lambda is passed even when afterEachChunk is null, so the test inside it is what permits a
  // null callback.
  return realFiles.ReplaceFile(dosPath, chunks, [&](size_t index) {
    if (afterEachChunk) afterEachChunk(index, context);
  });
}

int CurrentDirectory(std::string* path) {
  Result<std::string> current = realFiles.CurrentDirectory();
  if (!current) return current.error();
  *path = *current;
  return kDosOk;
}

int ChangeDirectory(const std::string& path) { return realFiles.ChangeDirectory(path); }

}  // namespace host
