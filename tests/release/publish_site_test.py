#!/usr/bin/env python3
"""Publishing one release over another with tools/publish-site.sh, on the
site that published_site_test.sh serves with deploy/ (nginx on loopback),
as users and caches see it while it happens. Run by that script, which has
published the real release there and names the site in the environment:

  ORVESSA_SITE       the site's root folder (current -> releases/<version>)
  ORVESSA_HTTP_PORT  nginx, plain HTTP, 127.0.0.1
  ORVESSA_ADDRESS    the site's HTTPS address that its pages link to

The releases published over the real one are small ones made here, each a
version of its own with the four files of a release (the program, the
setup, the zip, the Debian package), their files of one size, signed when
the real one is.
In order (each test starts from what the one before left):
 1. while a client fetches the home page, SHA256SUMS (and its signature)
    and the unversioned orvessa.exe in a loop, one release after another
    is published: every answer is 200 and whole, and no answer comes from
    an older release than one before it, so no round sees a page, a
    checksum list and a file of two releases but across the switch itself;
 2. a cache that revalidates after a publish gets the new files, not a 304
    for the old ones of the same size;
 3. a release under a version that the site holds, with other checksums,
    is refused with a message saying so, the site left as it was byte for
    byte; the same release again is published (and changes nothing when it
    is the one served).
"""
import hashlib
import html
import http.client
import os
import pathlib
import re
import subprocess
import tempfile
import threading
import unittest

import published_site_answers_test

ROOT = pathlib.Path(__file__).resolve().parents[2]
PUBLISH = ROOT / "tools" / "publish-site.sh"
SITE = pathlib.Path(os.environ.get("ORVESSA_SITE", "."))
ADDRESS = os.environ.get("ORVESSA_ADDRESS", "https://www.orvessa.ru/")
HOST = published_site_answers_test.HOST
SWITCHED_RELEASES = ["9.0.0.%d" % n for n in range(11, 19)]
SAME_SIZE_RELEASE = "9.0.0.19"
ROUNDS = 300
BOUND = 120  # seconds: what any wait below may take on a loaded machine


class Release:
    """A release's files as the client must get them, by path."""

    def __init__(self, version, exe, sums, signature):
        self.version, self.exe, self.sums, self.signature = version, exe, sums, signature

    @classmethod
    def served(cls, site):
        downloads = site / "current" / "downloads"
        sums = (downloads / "SHA256SUMS").read_bytes()
        version = re.search(rb"orvessa-([0-9.]+)-setup\.exe", sums).group(1).decode()
        signature = downloads / "SHA256SUMS.asc"
        return cls(version, (downloads / "orvessa.exe").read_bytes(), sums,
                   signature.read_bytes() if signature.exists() else None)


def make_release(folder, version, signed, rebuilt=None):
    """A small release of version in folder, as ./release.sh lays out dist/;
    the file whose name ends in rebuilt differs from the one that the same
    call without it makes."""
    dist = folder / version
    dist.mkdir(parents=True)
    files = {"orvessa.exe": b"MZ program %s" % version.encode(),
             "orvessa-%s-setup.exe" % version: b"MZ setup %s" % version.encode(),
             "orvessa-%s-portable.zip" % version: b"PK portable %s" % version.encode(),
             "orvessa_%s_all.deb" % version: b"!<arch> package %s" % version.encode()}
    for name, data in files.items():
        if rebuilt and name.endswith(rebuilt):
            data += b" rebuilt"
        (dist / name).write_bytes(data.ljust(4096, b"."))
    sums = "".join("%s  %s\n" % (hashlib.sha256((dist / n).read_bytes()).hexdigest(), n) for n in files)
    (dist / "SHA256SUMS").write_text(sums)
    if signed:
        (dist / "SHA256SUMS.asc").write_text("-----BEGIN PGP SIGNATURE-----\n%s\n"
                                             % hashlib.sha256(sums.encode()).hexdigest())
    (dist / "CHANGES.md").write_text("## %s\n\n- Выпуск %s для проверки публикации.\n" % (version, version),
                                     encoding="utf-8")
    signature = dist / "SHA256SUMS.asc"
    return dist, Release(version, (dist / "orvessa.exe").read_bytes(), sums.encode(),
                         signature.read_bytes() if signed else None)


def publish(dist):
    return subprocess.run([str(PUBLISH), "--address", ADDRESS, str(dist), str(SITE)],
                          capture_output=True, text=True, timeout=BOUND)


def snapshot(site):
    """Everything of the folder, links and times included."""
    seen = {}
    for folder, folders, files in os.walk(site):
        for name in folders + files:
            path = pathlib.Path(folder, name)
            status = path.lstat()
            if path.is_symlink():
                seen[str(path.relative_to(site))] = ("link", os.readlink(path))
            elif path.is_dir():
                seen[str(path.relative_to(site))] = ("folder", status.st_mode, status.st_mtime_ns)
            else:
                seen[str(path.relative_to(site))] = ("file", status.st_mode, status.st_mtime_ns,
                                                     hashlib.sha256(path.read_bytes()).hexdigest())
    return seen


def get(path, **headers):
    return published_site_answers_test.get("http", path, **headers)


class Client(threading.Thread):
    """Fetches the round of paths again and again on one kept connection,
    as a user who reads the page and downloads, and notes for each answer
    the release it belongs to (an index into releases), or what is wrong."""

    def __init__(self, releases, paths):
        super().__init__(daemon=True)
        self.releases, self.paths = releases, paths
        self.rounds = []  # [[(path, index or None, what is wrong)]]
        self.changed = threading.Condition()
        self.stopping = threading.Event()

    def which(self, path, status, body):
        if status != 200:
            return None, "answers %d" % status
        for index, release in enumerate(self.releases):
            if path == "/":
                shown = ("<p>Версия %s.</p>" % release.version, "<pre>%s</pre>" % html.escape(release.sums.decode()))
                if all(part.encode() in body for part in shown) and body.endswith(b"</html>\n"):
                    return index, ""
            elif body == {"/downloads/SHA256SUMS": release.sums, "/downloads/orvessa.exe": release.exe,
                          "/downloads/SHA256SUMS.asc": release.signature}[path]:
                return index, ""
        return None, "%d bytes of no release" % len(body)

    def run(self):
        connection = http.client.HTTPConnection("127.0.0.1", int(os.environ["ORVESSA_HTTP_PORT"]), timeout=60)
        while not self.stopping.is_set():
            answers = []
            for path in self.paths:
                try:
                    connection.request("GET", path, headers={"Host": HOST})
                    answer = connection.getresponse()
                    answers.append((path, *self.which(path, answer.status, answer.read())))
                except (OSError, http.client.HTTPException) as error:
                    connection.close()
                    answers.append((path, None, "no answer (%s)" % error))
            with self.changed:
                self.rounds.append(answers)
                self.changed.notify_all()
        connection.close()

    def wait_for(self, condition, what):
        with self.changed:
            if not self.changed.wait_for(lambda: condition(self.rounds), BOUND):
                raise AssertionError("the client never %s (%d rounds)" % (what, len(self.rounds)))


def whole_round_of(index):
    return lambda rounds: any(all(i == index for _, i, _ in answers) for answers in rounds)


class Publish(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.first = Release.served(SITE)
        signed = cls.first.signature is not None
        cls.dists = {}
        cls.releases = [cls.first]
        for version in SWITCHED_RELEASES + [SAME_SIZE_RELEASE]:
            cls.dists[version], release = make_release(pathlib.Path(cls.folder.name), version, signed)
            cls.releases.append(release)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_1_no_round_sees_two_releases_but_across_the_switch(self):
        paths = ["/", "/downloads/SHA256SUMS", "/downloads/orvessa.exe"]
        if self.first.signature is not None:
            paths.insert(2, "/downloads/SHA256SUMS.asc")
        client = Client(self.releases[:1 + len(SWITCHED_RELEASES)], paths)
        client.start()
        try:
            # Each release is published while the client is fetching the
            # one before, once it has seen that one whole.
            for index, version in enumerate(SWITCHED_RELEASES, 1):
                client.wait_for(whole_round_of(index - 1), "saw %s whole" % self.releases[index - 1].version)
                done = publish(self.dists[version])
                self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            client.wait_for(whole_round_of(len(SWITCHED_RELEASES)), "saw %s whole" % SWITCHED_RELEASES[-1])
            client.wait_for(lambda rounds: len(rounds) >= ROUNDS, "made %d rounds" % ROUNDS)
        finally:
            client.stopping.set()
            client.join(BOUND)
        rounds = list(client.rounds)
        wrong = ["round %d: %s %s" % (n, path, what) for n, answers in enumerate(rounds)
                 for path, index, what in answers if index is None]
        self.assertEqual(wrong[:10], [], "%d wrong answers" % len(wrong))
        newest, older = 0, []
        for n, answers in enumerate(rounds):
            for path, index, _ in answers:
                if index < newest:
                    older.append("round %d: %s" % (n, ", ".join(
                        "%s of %s" % (p, self.releases[i].version) for p, i, _ in answers)))
                newest = max(newest, index)
        self.assertEqual(older[:10], [], "%d answers from an older release than one before them" % len(older))
        across = sum(1 for answers in rounds if len({i for _, i, _ in answers}) > 1)
        print("%d rounds of %d requests, %d of them across a switch, %d releases published"
              % (len(rounds), len(paths), across, len(SWITCHED_RELEASES)))

    def test_2_a_cache_that_revalidates_gets_the_new_release(self):
        paths = ["/", "/downloads/SHA256SUMS", "/downloads/orvessa.exe"]
        before = {path: get(path) for path in paths}
        done = publish(self.dists[SAME_SIZE_RELEASE])
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        new = self.releases[-1]
        for path, (answer, body) in before.items():
            with self.subTest(path=path):
                again, new_body = get(path, **{"If-None-Match": answer.getheader("ETag")})
                self.assertEqual(again.status, 200, "the old release's ETag still names the new file")
                self.assertEqual(len(new_body), len(body), "the releases' files are of one size")
                self.assertNotEqual(new_body, body)
        self.assertEqual(get("/downloads/SHA256SUMS")[1], new.sums)

    def test_3_a_version_the_site_holds_is_refused_unless_it_is_the_same_release(self):
        current, older = SAME_SIZE_RELEASE, SWITCHED_RELEASES[2]
        work = pathlib.Path(self.folder.name) / "again"
        # (what is published, whether it is taken, what it says, the
        # release served afterwards)
        cases = [
            ("the served version rebuilt", make_release(work / "1", current, False, "orvessa.exe")[0], False,
             "holds %s already, with other checksums; nothing changed" % current, current),
            ("the served version with only its Debian package rebuilt",
             make_release(work / "2", current, False, "_all.deb")[0], False,
             "holds %s already, with other checksums; nothing changed" % current, current),
            ("an older version rebuilt", make_release(work / "3", older, False, "orvessa.exe")[0], False,
             "holds %s already, with other checksums; nothing changed" % older, current),
            ("the served release again", self.dists[current], True, "the same release: nothing to do", current),
            ("an older release again", self.dists[older], True, "Published %s" % older, older),
        ]
        for name, dist, taken, says, served in cases:
            with self.subTest(name):
                before = snapshot(SITE)
                done = publish(dist)
                self.assertIn(says, done.stdout + done.stderr)
                if taken:
                    self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
                else:
                    self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
                if not taken or "nothing to do" in says:
                    self.assertEqual(snapshot(SITE), before)
                answer, sums = get("/downloads/SHA256SUMS")
                self.assertEqual((answer.status, re.search(rb"orvessa-([0-9.]+)-setup", sums).group(1).decode()),
                                 (200, served))


if __name__ == "__main__":
    unittest.main()
