#!/usr/bin/env bash
# The measure console_bench's BrowseToLastPage compares with: less (Debian less) opening the same
# 32,767-line file at its end (less +G) in a pseudo-terminal of 80 x 25, from its start until its
# last page, the file's last line, has reached the terminal. Prints the fastest of REPEATS runs (5
# unless given) in milliseconds.
set -euo pipefail
repeats=${1:-5}
exec python3 - "$repeats" <<'PY'
import os, pty, select, struct, sys, fcntl, termios, time, tempfile, signal

def row_text(n):
    row = '%d: ' % n
    while len(row) < 78:
        row += chr(ord('a') + (n + len(row)) % 26)
    return row

work = tempfile.mkdtemp()
path = os.path.join(work, 'LONG.TXT')
with open(path, 'w', newline='') as f:
    for n in range(1, 32768):
        f.write(row_text(n)[:70] + '\r\n')
last = row_text(32767)[:40].encode()

best = None
for _ in range(int(sys.argv[1])):
    start = time.perf_counter()
    fd, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack('HHHH', 25, 80, 0, 0))
    pid = os.fork()
    if pid == 0:
        os.close(fd)
        os.setsid()
        fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
        for n in (0, 1, 2):
            os.dup2(slave, n)
        os.environ['TERM'] = 'xterm'
        os.environ['LESS'] = ''
        os.execvp('less', ['less', '+G', path])
    os.close(slave)
    seen = b''
    while last not in seen:
        ready, _, _ = select.select([fd], [], [], 10)
        if not ready:
            break
        try:
            seen += os.read(fd, 65536)
        except OSError:
            break
    took = time.perf_counter() - start
    os.write(fd, b'q')
    os.waitpid(pid, 0)
    os.close(fd)
    best = took if best is None else min(best, took)
os.remove(path)
os.rmdir(work)
print('less +G in a pseudo-terminal: %.3f ms to the last page of 32,767 lines' % (best * 1000))
PY
