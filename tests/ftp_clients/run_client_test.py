#!/usr/bin/env python3
"""Real FTP clients against `ohmkit serve`.

Usage: run_client_test.py SERVE_BINARY CASE

Starts the serve binary on a free loopback port over a fresh temporary store, lets one real
client (Python ftplib, curl, lftp, wget, rclone, tnftp, ncftp, or gio and kioclient5 for the
backends of GNOME's and KDE's file managers) work against it over 127.0.0.1 or ::1, stops the
server with a signal and checks the store, the bytes that came back and the exit status. Exit
status 77 means the client is not installed (the case is skipped).
"""
import filecmp
import ftplib
import io
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import urllib.request
import time

SKIP = 77


class Server:
    def __init__(self, binary, documents, port=0, options=()):
        self.log_path = os.path.join(os.path.dirname(documents), "server.log")
        self.log = open(self.log_path, "w")
        self.proc = subprocess.Popen([binary, "--port", str(port), "--http-port", "0", "--documents", documents]
                                     + list(options),
                                     stdout=subprocess.PIPE, stderr=self.log, text=True)
        line = self.proc.stdout.readline()
        match = re.search(r"ftp://127\.0\.0\.1:(\d+)", line)
        if not match:
            self.proc.kill()
            raise AssertionError("serve printed no address: %r" % line)
        self.port = int(match.group(1))
        line = self.proc.stdout.readline()
        match = re.search(r"In a web browser: (http://127\.0\.0\.1:\d+/[a-z0-9]{6}/)$", line.strip())
        if not match:
            self.proc.kill()
            raise AssertionError("serve printed no browser address: %r" % line)
        self.page = match.group(1)

    def stop(self, sig=signal.SIGINT):
        self.proc.send_signal(sig)
        out, _ = self.proc.communicate(timeout=20)
        self.log.close()
        if self.proc.returncode != 0 or "Stopped." not in out:
            raise AssertionError("serve ended with %s: %r" % (self.proc.returncode, out))

    def tail(self):
        with open(self.log_path, errors="replace") as f:
            return "".join(f.readlines()[-40:])


def ipv6_loopback():
    try:
        with socket.socket(socket.AF_INET6, socket.SOCK_STREAM) as s:
            s.bind(("::1", 0))
        return True
    except OSError:
        return False


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def ftplib_case(server, store, passive):
    payload = os.urandom(200_000)
    ftp = ftplib.FTP()
    welcome = ftp.connect("127.0.0.1", server.port, timeout=30)
    check(welcome == "220 Brisklet server ready.", welcome)
    check(ftp.login("anna", "secret").startswith("230 User anna logged in."), "login")
    ftp.set_pasv(passive)
    check(ftp.pwd() == "/", "pwd at the root")
    ftp.mkd("data sheets")
    ftp.cwd("data sheets")
    check(ftp.pwd() == "/data sheets/", ftp.pwd())
    check(ftp.storbinary("STOR LM317 regulator.pdf", io.BytesIO(payload)).startswith("226"), "stor")
    check(ftp.storbinary("STOR small.txt", io.BytesIO(b"hello")).startswith("226"), "stor small")
    check(ftp.size("small.txt") == 5, "size")
    lines = []
    ftp.retrlines("LIST", lines.append)
    check(lines[0] == "total 2", lines)
    check(any(line.endswith(" LM317 regulator.pdf") and " 200000 " in line for line in lines), lines)
    names = ftp.nlst()
    check(sorted(names) == ["LM317 regulator.pdf", "small.txt"], names)
    got = bytearray()
    check(ftp.retrbinary("RETR LM317 regulator.pdf", got.extend).startswith("226"), "retr")
    check(bytes(got) == payload, "downloaded bytes differ")
    ftp.rename("small.txt", "renamed.txt")
    check(os.path.exists(os.path.join(store, "data sheets", "renamed.txt")), "rename")
    ftp.delete("renamed.txt")
    try:
        ftp.cwd("../..")
        raise AssertionError("CWD left the store")
    except ftplib.error_perm as e:
        check(str(e) == "550 CWD failed.", str(e))
    ftp.cwd("..")
    # RMD keeps a folder that holds anything; emptied, it goes.
    try:
        ftp.rmd("data sheets")
        raise AssertionError("RMD removed a folder that holds a file")
    except ftplib.error_perm as e:
        check(str(e) == "550 data sheets: Directory not empty.", str(e))
    ftp.delete("data sheets/LM317 regulator.pdf")
    check(ftp.rmd("data sheets").startswith("250"), "rmd of the emptied folder")
    check(os.listdir(store) == [], os.listdir(store))
    quit_reply = ftp.quit()
    # Two uploads (200000 and 5 bytes) and one download of 200000 bytes; listings do not count.
    check(quit_reply == "221- Data traffic for this session was 400005 bytes in 3 files\n"
                        "221 Thank you for using the FTP service on localhost.", quit_reply)


def curl(args, **kw):
    return subprocess.run(["curl", "-sS", "--max-time", "60"] + args, check=True, capture_output=True, **kw)


def curl_case(server, store, host):
    if shutil.which("curl") is None:
        return SKIP
    base = "ftp://%s:%d" % ("[::1]" if host == "::1" else host, server.port)
    with tempfile.TemporaryDirectory() as work:
        payload = os.urandom(123_457)
        local = os.path.join(work, "part.bin")
        with open(local, "wb") as f:
            f.write(payload)
        modes = [[]] if host == "::1" else [["--disable-epsv"], ["-P", "-"]]   # EPSV; PASV; EPRT/PORT
        for i, mode in enumerate(modes):
            name = "part %d.bin" % i
            curl(mode + ["--ftp-create-dirs", "-T", local, "%s/up%%20dir/%s" % (base, name.replace(" ", "%20"))])
            with open(os.path.join(store, "up dir", name), "rb") as f:
                check(f.read() == payload, "uploaded bytes differ")
            out = os.path.join(work, "back.bin")
            curl(mode + ["-o", out, "%s/up%%20dir/%s" % (base, name.replace(" ", "%20"))])
            with open(out, "rb") as f:
                check(f.read() == payload, "downloaded bytes differ")
            # An ASCII-mode listing: curl turns its CR LF line ends into LF.
            listing = curl(mode + ["%s/up%%20dir/" % base]).stdout.decode()
            check(listing.startswith("total %d" % (i + 1)) and (" %s\n" % name) in listing, repr(listing))
        # Quote commands before and after a transfer.
        curl(["-Q", "RNFR up dir/part 0.bin", "-Q", "RNTO up dir/moved.bin", "-Q", "-DELE /up dir/moved.bin",
              "%s/up%%20dir/" % base])
        remaining = sorted(os.listdir(os.path.join(store, "up dir")))
        check(remaining == (["part 1.bin"] if host != "::1" else []), remaining)


def write_tree(root):
    files = {
        "My Datasheets/LM317 regulator.pdf": os.urandom(50_000),
        "My Datasheets/empty file.txt": b"",
        "Bauteile \u00dcbersicht/Widerst\u00e4nde \u00b15%.txt": "Widerst\u00e4nde".encode() * 100,
        "na\u00efve caf\u00e9/\u0396 \u03b5\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac.bin": os.urandom(9_000),
        "sub dir/deeper/x y  z.dat": os.urandom(300_000),
        "top level.txt": b"top\n",
    }
    for name, data in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    return files


def same_trees(a, b):
    cmp = filecmp.dircmp(a, b)
    if cmp.left_only or cmp.right_only or cmp.funny_files:
        return False
    _, mismatch, errors = filecmp.cmpfiles(a, b, cmp.common_files, shallow=False)
    if mismatch or errors:
        return False
    return all(same_trees(os.path.join(a, d), os.path.join(b, d)) for d in cmp.common_dirs)


def lftp_case(server, store):
    if shutil.which("lftp") is None:
        return SKIP
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "source")
        back = os.path.join(work, "back")
        write_tree(source)
        script = ("set cmd:fail-exit yes; set ftp:ssl-allow no; set net:max-retries 2; set net:timeout 30; "
                  "set ftp:passive-mode yes; set ftp:charset utf-8; "
                  "mirror -R --no-perms '%s' '/up load'; mirror --no-perms '/up load' '%s'; quit" % (source, back))
        result = subprocess.run(["lftp", "-u", "anna,secret", "-p", str(server.port), "-e", script, "127.0.0.1"],
                                capture_output=True, text=True, timeout=150, stdin=subprocess.DEVNULL)
        check(result.returncode == 0, "lftp failed: %s %s" % (result.stdout, result.stderr))
        check(same_trees(source, os.path.join(store, "up load")), "store differs from the source tree")
        check(same_trees(source, back), "mirrored-back tree differs from the source tree")


def run(argv, cwd=None, input_text=None, env=None, timeout=120):
    """Runs a client with no terminal; returns the finished process (never raises on status)."""
    return subprocess.run(argv, cwd=cwd, input=input_text, env=env, capture_output=True, text=True,
                          timeout=timeout, stdin=None if input_text is not None else subprocess.DEVNULL)


def client_env(work):
    """A private home for clients that keep settings or history there."""
    env = dict(os.environ)
    env["HOME"] = work
    return env


def make_file(path, size):
    data = os.urandom(size)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    return data


def read(path):
    with open(path, "rb") as f:
        return f.read()


def wget_case(server, store):
    with tempfile.TemporaryDirectory() as work:
        payload = make_file(os.path.join(store, "sheet one.pdf"), 1 << 20)
        url = "ftp://anna:secret@127.0.0.1:%d/sheet%%20one.pdf" % server.port
        got = run(["wget", "-nv", "--tries=1", "-O", "whole.pdf", url], cwd=work, env=client_env(work))
        check(got.returncode == 0, "wget download: %s" % got.stderr)
        check(read(os.path.join(work, "whole.pdf")) == payload, "downloaded bytes differ")
        # A partial file of the same name is continued from where it ends. wget copes with a
        # server that cannot restart by reading from zero and skipping what it has, so its
        # verbose log is what tells that the server restarted.
        with open(os.path.join(work, "sheet one.pdf"), "wb") as f:
            f.write(b"\0" * 300_000)
        got = run(["wget", "--tries=1", "-c", url], cwd=work, env=client_env(work))
        check(got.returncode == 0, "wget -c: %s" % got.stderr)
        check("==> REST 300000 ... done." in got.stderr, got.stderr)
        check(read(os.path.join(work, "sheet one.pdf")) == b"\0" * 300_000 + payload[300_000:],
              "not resumed: %s" % got.stderr)


def curl_downloads_case(server, store):
    with tempfile.TemporaryDirectory() as work:
        payload = make_file(os.path.join(store, "docs", "big.pdf"), 1 << 20)
        make_file(os.path.join(store, "docs", "small.txt"), 10)
        make_file(os.path.join(store, "docs", ".hidden"), 10)
        os.mkdir(os.path.join(store, "docs", "sub"))
        base = "ftp://127.0.0.1:%d/docs/" % server.port
        curl(["-O", base + "big.pdf"], cwd=work)
        check(read(os.path.join(work, "big.pdf")) == payload, "curl -O bytes differ")
        with open(os.path.join(work, "part.pdf"), "wb") as f:
            f.write(b"\0" * 123_456)   # not the server's bytes: a restart from zero would show
        curl(["-C", "-", "-o", "part.pdf", base + "big.pdf"], cwd=work)
        check(read(os.path.join(work, "part.pdf")) == b"\0" * 123_456 + payload[123_456:], "curl -C - did not resume")
        names = curl(["--list-only", base]).stdout.decode()
        check(sorted(names.splitlines()) == ["big.pdf", "small.txt", "sub"], repr(names))   # curl ends lines in LF


def rclone_remote(server, work):
    """rclone's environment with an empty private configuration, and the remote of the server."""
    env = client_env(work)
    env["RCLONE_CONFIG"] = os.path.join(work, "rclone.conf")
    open(env["RCLONE_CONFIG"], "w").close()
    obscured = run(["rclone", "obscure", "secret"], env=env).stdout.strip()
    return env, ":ftp,host=127.0.0.1,port=%d,user=anna,pass=%s:" % (server.port, obscured)


def rclone_case(server, store):
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "source")
        back = os.path.join(work, "back")
        write_tree(source)
        env, remote = rclone_remote(server, work)
        for args in (["copy", source, remote + "tree"], ["copy", remote + "tree", back],
                     ["check", source, remote + "tree"]):
            got = run(["rclone", "--low-level-retries", "1", "--retries", "1"] + args, env=env, timeout=150)
            check(got.returncode == 0, "rclone %s: %s" % (args[0], got.stderr[-3000:]))
        check(same_trees(source, os.path.join(store, "tree")), "store differs from the source tree")
        check(same_trees(source, back), "copied-back tree differs from the source tree")


def rclone_streams_case(server, store):
    """rclone splits a large download over several connections, each one reading its part of
    the file from a REST offset and closing its data connection at the part's end."""
    with tempfile.TemporaryDirectory() as work:
        payload = make_file(os.path.join(store, "big.bin"), 6 << 20)
        env, remote = rclone_remote(server, work)
        got = run(["rclone", "-vv", "--low-level-retries", "1", "--retries", "1", "--multi-thread-cutoff", "1M",
                   "--multi-thread-streams", "4", "copy", remote + "big.bin", work], env=env, timeout=150)
        check(got.returncode == 0, "rclone multi-stream copy: %s" % got.stderr[-3000:])
        check("stream 4/4" in got.stderr and "failed" not in got.stderr, got.stderr[-3000:])
        check(read(os.path.join(work, "big.bin")) == payload, "multi-stream download differs")


def in_session_bus(script, server, work, **extra):
    """Runs a shell script in a private session bus (what the file managers' backends talk
    over), with $BASE the server's URL and $WORK the work folder. Helper daemons the bus starts
    can outlive it and keep its output open, so the output goes to files and the session's
    process group is ended afterwards."""
    env = client_env(work)
    env.update(BASE="ftp://127.0.0.1:%d" % server.port, WORK=work, **extra)
    with open(os.path.join(work, "out"), "w+") as out, open(os.path.join(work, "err"), "w+") as err:
        proc = subprocess.Popen(["dbus-run-session", "--", "sh", "-c", script], env=env, stdout=out,
                                stderr=err, stdin=subprocess.DEVNULL, start_new_session=True)
        try:
            proc.wait(timeout=150)
        finally:
            try:
                os.killpg(proc.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        out.seek(0)
        err.seek(0)
        return subprocess.CompletedProcess(proc.args, proc.returncode, out.read(), err.read())


def gio_case(server, store):
    """GNOME's file manager reaches FTP through gvfs; `gio` drives the same backend: the listing
    shows a 1 MiB file's size, the file comes down whole, and a file goes up into a new folder."""
    with tempfile.TemporaryDirectory() as work:
        payload = make_file(os.path.join(store, "Ärger.pdf"), 1 << 20)
        up = make_file(os.path.join(work, "up.pdf"), 300_000)
        got = in_session_bus("""
gio mount -a "$BASE" </dev/null || exit 10
gio list -l "$BASE" || exit 11
gio copy "$BASE/Ärger.pdf" "$WORK/" || exit 12
gio mkdir "$BASE/new" || exit 13
gio copy "$WORK/up.pdf" "$BASE/new/" || exit 14
gio mount -u "$BASE"
""", server, work)
        check(got.returncode == 0, "gio (%d): %s%s" % (got.returncode, got.stdout, got.stderr[-3000:]))
        check("Ärger.pdf\t1048576\t(regular)" in got.stdout.splitlines(), got.stdout)
        check(read(os.path.join(work, "Ärger.pdf")) == payload, "gio download differs")
        check(read(os.path.join(store, "new", "up.pdf")) == up, "gio upload differs")


def kio_case(server, store):
    """KDE's file manager reaches FTP through KIO's ftp worker; kioclient5 drives it: the
    listing, a 1 MiB download whole, an upload with a non-ASCII name."""
    with tempfile.TemporaryDirectory() as work:
        payload = make_file(os.path.join(store, "Ärger.pdf"), 1 << 20)
        up = make_file(os.path.join(work, "Über.pdf"), 300_000)
        got = in_session_bus("""
kioclient5 --noninteractive ls "$BASE/" || exit 11
kioclient5 --noninteractive copy "$BASE/Ärger.pdf" "file://$WORK/down.pdf" || exit 12
kioclient5 --noninteractive copy "file://$WORK/Über.pdf" "$BASE/Über.pdf" || exit 13
""", server, work, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=work)
        check(got.returncode == 0, "kioclient5 (%d): %s%s" % (got.returncode, got.stdout, got.stderr[-3000:]))
        check("Ärger.pdf" in got.stdout.splitlines(), got.stdout)
        check(read(os.path.join(work, "down.pdf")) == payload, "KIO download differs")
        check(read(os.path.join(store, "Über.pdf")) == up, "KIO upload differs")


def tnftp_case(server, store):
    with tempfile.TemporaryDirectory() as work:
        files = {"a.pdf": make_file(os.path.join(store, "sheets", "a.pdf"), 70_000),
                 "b c.txt": make_file(os.path.join(store, "sheets", "b c.txt"), 12),
                 "d.bin": make_file(os.path.join(store, "sheets", "d.bin"), 0)}
        script = "user anna secret\nbinary\ncd sheets\nls\nprompt\nmget *\nbye\n"
        got = run(["tnftp", "-n", "127.0.0.1", str(server.port)], cwd=work, input_text=script, env=client_env(work))
        out = got.stdout + got.stderr
        check(got.returncode == 0, "tnftp: %s" % out)
        check("bare linefeed" not in out, out)
        check("a.pdf" in out and "b c.txt" in out, out)
        for name, data in files.items():
            check(read(os.path.join(work, name)) == data, "mget: %s differs\n%s" % (name, out))


def tnftp_interrupt_case(server, store):
    """Ctrl-C during a download: tnftp sends ABOR, and the session goes on."""
    with tempfile.TemporaryDirectory() as work:
        make_file(os.path.join(store, "big.bin"), 32 << 20)
        proc = subprocess.Popen(["tnftp", "-n", "-v", "127.0.0.1", str(server.port)], cwd=work, env=client_env(work),
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        # A throttled download is still running when the interrupt comes.
        proc.stdin.write("user anna secret\nbinary\nrate get 1000000\nget big.bin\n")
        proc.stdin.flush()
        time.sleep(1.5)
        proc.send_signal(signal.SIGINT)
        time.sleep(0.5)
        proc.stdin.write("pwd\nbye\n")
        proc.stdin.close()
        out = proc.stdout.read()
        check(proc.wait(timeout=60) == 0, out)
        check("426 Connection closed; transfer aborted.\n226 Abort successful." in out, out)
        check("Remote directory: /" in out and "221 Thank you" in out, out)


def ncftp_case(server, store):
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "bench parts")
        write_tree(source)
        env = client_env(work)
        login = ["-u", "anna", "-p", "secret", "-P", str(server.port)]
        got = run(["ncftpput"] + login + ["-R", "127.0.0.1", "/", source], env=env, timeout=150)
        check(got.returncode == 0, "ncftpput -R: %s %s" % (got.stdout, got.stderr))
        check(same_trees(source, os.path.join(store, "bench parts")), "store differs from the source tree")
        got = run(["ncftpls"] + login + ["-1", "ftp://127.0.0.1/bench%20parts/My%20Datasheets/"], env=env)
        check(got.returncode == 0, "ncftpls -1: %s" % got.stderr)
        check(sorted(got.stdout.splitlines()) == ["LM317 regulator.pdf", "empty file.txt"], repr(got.stdout))


def ftplib_more_case(server, store):
    payload = make_file(os.path.join(store, "big.bin"), 64 << 20)
    ftp = ftplib.FTP()
    ftp.connect("127.0.0.1", server.port, timeout=30)
    ftp.login("anna", "secret")
    # Cancel a download halfway: ABOR answers 426 then 226, and the session goes on.
    conn = ftp.transfercmd("RETR big.bin")
    check(len(conn.recv(65536)) > 0, "no data before the cancel")
    reply = ftp.abort()
    conn.close()
    check(reply == "426 Connection closed; transfer aborted.", reply)
    check(ftp.getresp() == "226 Abort successful.", "226 after 426")
    check(ftp.pwd() == "/", "pwd after abort")
    check(ftp.abort() == "225 No transfer to abort.", "abort with nothing running")
    # Machine listing.
    os.mkdir(os.path.join(store, "sub"))
    facts = dict(ftp.mlsd())
    check(facts["big.bin"]["type"] == "file" and facts["big.bin"]["size"] == str(len(payload)), facts)
    check(facts["sub"]["type"] == "dir", facts)
    # A name sent decomposed (as macOS sends it) is stored composed and found by either form.
    nfd, nfc = "Widersta\u0308nde cafe\u0301.txt", "Widerst\u00e4nde caf\u00e9.txt"
    ftp.storbinary("STOR " + nfd, io.BytesIO(b"Ohm"))
    check(nfc in os.listdir(store), os.listdir(store))
    check(nfc in ftp.nlst(), ftp.nlst())
    check(ftp.size(nfc) == 3, "size by the composed name")
    got = bytearray()
    ftp.retrbinary("RETR " + nfc, got.extend)
    check(bytes(got) == b"Ohm", "fetched by the composed name")
    ftp.delete(nfd)
    check(nfc not in os.listdir(store), os.listdir(store))
    ftp.quit()


class Raw:
    """A control connection driven byte by byte, as a hostile or broken client would."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=10)
        self.buffer = b""

    def line(self):
        while b"\r\n" not in self.buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                return None
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\r\n", 1)
        return line.decode("utf-8", "replace")

    def send(self, data, flags=0):
        self.sock.sendall(data, flags)

    def command(self, data):
        self.send(data + b"\r\n")
        return self.line()

    def closed(self):
        try:
            return self.line() is None
        except ConnectionResetError:
            return True


def pasv_port(reply):
    numbers = [int(n) for n in re.search(r"\(([\d,]+)\)", reply).group(1).split(",")]
    return numbers[4] * 256 + numbers[5]


def hostile_case(binary, store):
    # Short timeouts and small limits, set through the serve options.
    server = Server(binary, store, options=["--idle-timeout", "2", "--data-timeout", "1", "--max-per-address", "3",
                                            "--max-clients", "10"])
    with open(os.path.join(store, "sheet.pdf"), "wb") as f:
        f.write(b"%PDF datasheet")
    with open(os.path.join(os.path.dirname(store), "outside.txt"), "wb") as f:
        f.write(b"outside")
    try:
        c = Raw(server.port)
        check(c.line() == "220 Brisklet server ready.", "greeting")
        # A NUL in a name, the two lines that used to empty the store, a CR that forged a reply,
        # text that is not UTF-8: refused, nothing done.
        for line in (b"RETR ../outside.txt\0/../sheet.pdf", b"RMD sub/..\0/x", b"DELE .\0/x",
                     b"USER x\r226 Transfer complete.", b"STOR caf\xe9.txt"):
            reply = c.command(line)
            check(reply == "501 Syntax error in parameters or arguments.", "%r: %r" % (line, reply))
        check(os.listdir(store) == ["sheet.pdf"], os.listdir(store))
        # Ctrl-C in a terminal client: interrupt, then the data mark as urgent data, then ABOR.
        c.send(b"\xff\xf4\xff")
        c.send(b"\xf2", socket.MSG_OOB)
        reply = c.command(b"ABOR")
        check(reply == "225 No transfer to abort.", reply)
        check(c.command(b"PORT 127,0,0,1,0,22") == "500 Illegal PORT command.", "privileged port")
        # PASV, RETR without connecting, PASV, LIST: the listing arrives, not the file.
        c.command(b"PASV")
        check(c.command(b"RETR sheet.pdf").startswith("150 "), "RETR")
        port = pasv_port(c.command(b"PASV"))
        data = socket.create_connection(("127.0.0.1", port), timeout=10)
        check(c.command(b"LIST").startswith("150 "), "LIST")
        listing = b""
        while True:
            chunk = data.recv(65536)
            if not chunk:
                break
            listing += chunk
        data.close()
        check(listing.startswith(b"total 1\r\n") and b"%PDF" not in listing, repr(listing))
        check(c.line() == "226 Transfer complete.", "226")
        # 20,000 lines in one write while another client is served.
        c.send(b"NOOP\r\n" * 20000)
        other = Raw(server.port)
        check(other.line() == "220 Brisklet server ready.", "second greeting")
        check(other.command(b"NOOP") == "200 NOOP command successful.", "second client served")
        replies = [c.line() for _ in range(20000)]
        check(replies == ["200 NOOP command successful."] * 20000, "burst replies")
        # A third connection from this address is the last one allowed.
        check(c.command(b"NOOP") == "200 NOOP command successful.", "still there")
        third = Raw(server.port)
        check(third.line() == "220 Brisklet server ready.", "third greeting")
        fourth = Raw(server.port)
        check(fourth.line() == "421 Too many connections, try again later.", "fourth turned away")
        check(fourth.closed(), "fourth closed")
        # A script that pipes its commands and ends its side gets every reply, then the close.
        for extra in (third, other):
            extra.sock.close()
        for _ in range(100):   # room again once the server has seen them go
            script = Raw(server.port)
            if script.line() == "220 Brisklet server ready.":
                break
            script.sock.close()
            time.sleep(0.02)
        else:
            raise AssertionError("no room after two clients left")
        script.send(b"USER a\r\nPASS b\r\nPWD\r\n")
        script.sock.shutdown(socket.SHUT_WR)
        got = [script.line() for _ in range(3)]
        check(got == ["331 Password required for a", "230 User a logged in.", '257 "/" is the current directory.'], got)
        check(script.closed(), "script closed")
        # An idle client is told and closed.
        check(c.line() == "421 Timeout.", "idle")
        check(c.closed(), "idle closed")
        server.stop()
    except Exception:
        print("---- server log (tail)\n" + server.tail())
        server.proc.kill()
        raise


def serve_stops_case(binary, store):
    # SIGTERM stops it as cleanly as SIGINT; a port in use and bad arguments are refused.
    server = Server(binary, store)
    direct = urllib.request.build_opener(urllib.request.ProxyHandler({}))   # loopback, never a proxy
    with direct.open(server.page, timeout=10) as page:
        check(page.status == 200 and b"Datasheets" in page.read(), "the browser page beside FTP")
    with socket.create_connection(("127.0.0.1", server.port), timeout=10) as s:
        check(s.recv(100) == b"220 Brisklet server ready.\r\n", "greeting")
        busy = subprocess.run([binary, "--port", str(server.port), "--documents", store],
                              capture_output=True, text=True, timeout=20)
        check(busy.returncode == 1, "a port in use: %s" % busy.returncode)
        server.stop(signal.SIGTERM)
        check(s.recv(100) == b"", "open client closed at stop")
    bad = subprocess.run([binary, "--port", "70000"], capture_output=True, text=True, timeout=20)
    check(bad.returncode == 2, "bad port accepted")


CLIENT_CASES = {
    "wget": wget_case,
    "curl_downloads": curl_downloads_case,
    "rclone": rclone_case,
    "rclone_streams": rclone_streams_case,
    "gio": gio_case,
    "kio": kio_case,
    "tnftp": tnftp_case,
    "tnftp_interrupt": tnftp_interrupt_case,
    "ncftp": ncftp_case,
    "ftplib_more": ftplib_more_case,
}

# The program each case needs, by the case's first word.
REQUIRES = {"curl": "curl", "lftp": "lftp", "wget": "wget", "rclone": "rclone", "tnftp": "tnftp", "ncftp": "ncftpput",
            "gio": "/usr/libexec/gvfsd-ftp", "kio": "kioclient5"}


def main():
    binary, case = sys.argv[1], sys.argv[2]
    root = tempfile.mkdtemp(prefix="ohmkit-clients-")
    store = os.path.join(root, "store")
    os.mkdir(store)
    server = None
    try:
        if case == "serve_stops":
            serve_stops_case(binary, store)
            return 0
        if case == "hostile":
            hostile_case(binary, store)
            return 0
        if shutil.which(REQUIRES.get(case.split("_")[0], "python3")) is None:
            print("client not installed; skipped")
            return SKIP
        server = Server(binary, store)
        if case == "ftplib_passive":
            ftplib_case(server, store, True)
        elif case == "ftplib_active":
            ftplib_case(server, store, False)
        elif case == "curl_ipv4":
            curl_case(server, store, "127.0.0.1")
        elif case == "curl_ipv6":
            if not ipv6_loopback():
                print("no IPv6 loopback; skipped")
                return SKIP
            curl_case(server, store, "::1")
        elif case == "lftp_mirror":
            lftp_case(server, store)
        elif case in CLIENT_CASES:
            CLIENT_CASES[case](server, store)
        else:
            raise AssertionError("unknown case " + case)
        server.stop()
        server = None
        return 0
    except Exception:
        if server is not None:
            print("---- server log (tail)\n" + server.tail())
            server.proc.kill()
        raise
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
