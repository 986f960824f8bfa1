#pragma once
// One core per data folder: two processes on one folder would both write
// queue.json and settings.json, each over the other's changes. Every front end
// that runs the core holds this lock for its whole life. The lock is the
// kernel's (flock), so a process that dies releases it with no stale file to
// clean up.

#include <string>

namespace sondrel {

class DataFolderLock {
 public:
  // Takes the lock, creating the folder when needed. Throws HostError naming
  // the running program and its process id when another process holds it.
  // A holder that is gone or a zombie is waited for up to about 2 s: a killed
  // program keeps the lock until its last thread has exited.
  DataFolderLock(const std::string& dataFolder, const std::string& programName);
  ~DataFolderLock();
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

 private:
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

}  // namespace sondrel
