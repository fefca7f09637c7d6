#!/usr/bin/python3
"""A FUSE passthrough of a folder whose reads are slow: every Nth read of a file's data waits a
while before it is answered, as a slow or stalled network mount does.

    slow_fs.py SOURCE MOUNTPOINT [--delay-ms 1500] [--every 1]

Runs in the foreground until it is unmounted or killed (then it unmounts). Needs /dev/fuse and
root, and Debian's python3-fusepy.
"""
import argparse
import errno
import os
import threading
import time

import fusepy


class SlowPassthrough(fusepy.Operations):
    def __init__(self, root, delay, every):
        self.root, self.delay, self.every = root, delay, every
        self.reads, self.counting = 0, threading.Lock()

    def _path(self, path):
        return os.path.join(self.root, path.lstrip("/"))

    def getattr(self, path, fh=None):
        try:
            st = os.lstat(self._path(path))
        except OSError as error:
            raise fusepy.FuseOSError(error.errno)
        return {key: getattr(st, key) for key in ("st_mode", "st_nlink", "st_size", "st_uid", "st_gid",
                                                   "st_atime", "st_mtime", "st_ctime", "st_ino")}

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self._path(path))

    def open(self, path, flags):
        return os.open(self._path(path), flags & ~os.O_NONBLOCK)

    def create(self, path, mode, fi=None):
        return os.open(self._path(path), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, mode)

    def read(self, path, size, offset, fh):
        with self.counting:
            self.reads += 1
            slow = self.reads % self.every == 0
        if slow:
            time.sleep(self.delay)
        return os.pread(fh, size, offset)

    def write(self, path, data, offset, fh):
        return os.pwrite(fh, data, offset)

    def truncate(self, path, length, fh=None):
        if fh is not None:
            os.ftruncate(fh, length)
        else:
            os.truncate(self._path(path), length)

    def flush(self, path, fh):
        return 0

    def release(self, path, fh):
        os.close(fh)

    def fsync(self, path, datasync, fh):
        os.fsync(fh)

    def rename(self, old, new):
        os.rename(self._path(old), self._path(new))

    def unlink(self, path):
        os.unlink(self._path(path))

    def mkdir(self, path, mode):
        os.mkdir(self._path(path), mode)

    def rmdir(self, path):
        os.rmdir(self._path(path))

    def chmod(self, path, mode):
        os.chmod(self._path(path), mode)

    def utimens(self, path, times=None):
        os.utime(self._path(path), times)

    def statfs(self, path):
        st = os.statvfs(self._path(path))
        return {key: getattr(st, key) for key in ("f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail",
                                                   "f_ffree", "f_files", "f_flag", "f_frsize", "f_namemax")}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("source")
    parser.add_argument("mountpoint")
    parser.add_argument("--delay-ms", type=float, default=1500)
    parser.add_argument("--every", type=int, default=1)
    options = parser.parse_args()
    # direct_io: every read reaches this process, none is answered from the page cache. No cached
    # names or attributes either (the timeouts 0), and the files' own inode numbers: a stat sees
    # the file as it is now, as on a local file system.
    fusepy.FUSE(SlowPassthrough(os.path.abspath(options.source), options.delay_ms / 1000, options.every),
                options.mountpoint, foreground=True, direct_io=True, allow_other=False, nothreads=False,
                attr_timeout=0, entry_timeout=0, negative_timeout=0, use_ino=True, hard_remove=True)


if __name__ == "__main__":
    main()
