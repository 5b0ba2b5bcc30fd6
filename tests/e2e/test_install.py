"""Installing Tollmark as a sysop does: `cmake --install` of the built tree
into a prefix, the Debian package that cpack makes of a tree built for use
(installed and removed again in a private dpkg root, never on this
machine, and checked by lintian), and the manual pages.

Works on the tree that is already built (TOLLMARK_BUILD), and on one tree
that a plain `cmake -S . -B build && cmake --build build` builds, once for
this module; every test writes only into its own temporary directories.
"""

import gzip
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from tollmark_e2e import BUILD, HERE, make_temp_dir

SOURCE = os.path.abspath(os.path.join(HERE, "..", ".."))
MAN_PAGES = ("tmark.1", "tmarkcfg.1")
PROGRAMS = ("tmark", "tmarkcfg")

# Character 254 of the PC character set, as the door writes it to standard
# error when it has no screen.
NO_CONFIG_LINE = "\u25a0 ERROR: Config file name not specified on command line!"

# The programs' placeholders before the door and the editor were built.
PLACEHOLDER = b"is not built yet"


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def cache_value(name, tree=BUILD):
    """A value from a build tree's CMakeCache.txt."""
    with open(os.path.join(tree, "CMakeCache.txt"), encoding="utf-8") as cache:
        for line in cache:
            match = re.match(r"%s:[A-Z]+=(.*)$" % re.escape(name), line.rstrip("\n"))
            if match:
                return match.group(1)
    raise AssertionError("%s not in the build's CMakeCache.txt" % name)


def cmake_tool(name):
    """The cmake or cpack that configured the build tree."""
    return os.path.join(os.path.dirname(cache_value("CMAKE_COMMAND")), name)


def run(command, **kwargs):
    result = subprocess.run(command, capture_output=True, timeout=300, **kwargs)
    if result.returncode != 0:
        raise AssertionError("%s failed (%d):\n%s%s" % (
            " ".join(command), result.returncode,
            result.stdout.decode(errors="replace"), result.stderr.decode(errors="replace")))
    return result.stdout.decode()


# Packages only the tests and the benchmarks use: a plain configure must
# not ask for them (told here that none is there).
TEST_ONLY_PACKAGES = ("GTest", "benchmark", "Python3")

_release = {}


def release_tree():
    """The tree a plain configure and build make, as a sysop builds by hand
    on a machine without the test libraries: built once for this module,
    removed at its end. Also keeps what the configure said."""
    if "tree" not in _release:
        work = tempfile.mkdtemp(prefix="tollmark-install-release-")
        unittest.addModuleCleanup(shutil.rmtree, work, True)
        tree = os.path.join(work, "build")
        configure = subprocess.run(
            [cmake_tool("cmake"), "-S", SOURCE, "-B", tree]
            + ["-DCMAKE_DISABLE_FIND_PACKAGE_%s=ON" % name for name in TEST_ONLY_PACKAGES],
            capture_output=True, text=True, timeout=300)
        if configure.returncode != 0:
            raise AssertionError("the plain configure failed:\n" + configure.stdout + configure.stderr)
        run([cmake_tool("cmake"), "--build", tree, "-j", str(os.cpu_count() or 2)])
        _release["tree"], _release["configure"] = tree, configure.stderr
    return _release["tree"]


def make_package(tree, into):
    """The Debian package cpack makes of `tree`, in the directory `into`."""
    run([cmake_tool("cpack"), "--config", os.path.join(tree, "CPackConfig.cmake"),
         "-G", "DEB", "-B", into], cwd=into)
    packages = [name for name in os.listdir(into) if name.endswith(".deb")]
    if len(packages) != 1:
        raise AssertionError("cpack made %r" % packages)
    return os.path.join(into, packages[0])


def changelog_signature(path):
    """Who signed the newest entry of a gzipped Debian changelog."""
    with gzip.open(path, "rt", encoding="utf-8") as f:
        for line in f:
            match = re.match(r" -- (.+?)  \S", line)
            if match:
                return match.group(1)
    raise AssertionError("no signature in %s" % path)


def run_headless(program, cwd):
    """Runs `program` without arguments as a BBS without a sysop's terminal
    starts it: a new session with no controlling terminal, standard input
    from /dev/null, standard output and error to pipes."""
    return subprocess.run([program], cwd=cwd, stdin=subprocess.DEVNULL,
                          capture_output=True, start_new_session=True, timeout=60)


class InstalledProgramChecks:
    """What must hold for the two programs wherever they were installed."""

    def assert_programs_present(self, bindir):
        for name in PROGRAMS:
            path = os.path.join(bindir, name)
            self.assertTrue(os.path.isfile(path) and os.access(path, os.X_OK),
                            "%s is not an installed program" % path)

    def assert_door_reports_missing_config_name(self, bindir):
        """False when the door is still its placeholder and nothing was checked."""
        board = make_temp_dir(self, prefix="tollmark-install-run-")
        result = run_headless(os.path.join(bindir, "tmark"), board)
        self.assertEqual(os.listdir(board), [], "the start-up error wrote a file")
        if PLACEHOLDER in result.stderr:
            return False
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(NO_CONFIG_LINE, result.stderr.decode("utf-8").splitlines())
        self.assertEqual(result.stdout, b"", "the start-up error reached standard output")
        return True

    def assert_documentation_installed(self, root, prefix):
        """The manual pages, the README, copyright, changelog and examples
        under `root` (where the files are), installed for `prefix` (where
        the sysop finds them: the same, or /usr in the package)."""
        for page in MAN_PAGES:
            installed = os.path.join(root, "share", "man", "man1", page + ".gz")
            with gzip.open(installed, "rb") as compressed, \
                    open(os.path.join(SOURCE, "doc", "man", page), "rb") as source:
                self.assertEqual(compressed.read(), source.read(), page)
        docdir = os.path.join(root, "share", "doc", "tollmark")
        with open(os.path.join(docdir, "copyright"), encoding="utf-8") as f:
            copyright_text = f.read()
        self.assertRegex(copyright_text, r"(?m)^Copyright: \S")
        # The MIT licence of LICENSE, under the name this format gives it.
        self.assertRegex(copyright_text, r"(?m)^License: Expat$")
        with open(os.path.join(SOURCE, "LICENSE"), encoding="utf-8") as f:
            licence = f.read()
        permission = licence[licence.index("Permission is hereby granted"):].split()
        self.assertIn(" ".join(permission), " ".join(copyright_text.replace("\n .\n", "\n").split()))
        with gzip.open(os.path.join(docdir, "changelog.gz"), "rt", encoding="utf-8") as f:
            self.assertEqual(f.readline().split()[:2],
                             ["tollmark", "(%s)" % cache_value("CMAKE_PROJECT_VERSION")],
                             "the changelog's last entry is not this version")
        examples = os.path.join(docdir, "examples")
        for name in os.listdir(os.path.join(SOURCE, "demo")):
            with open(os.path.join(examples, "demo", name), "rb") as installed, \
                    open(os.path.join(SOURCE, "demo", name), "rb") as source:
                self.assertEqual(installed.read(), source.read(), name)
        server = os.path.join(examples, "tmark-telnetd.sh")
        self.assertTrue(os.access(server, os.X_OK), "%s is not executable" % server)
        setups = os.path.join(SOURCE, "doc", "examples")
        for directory, _, names in os.walk(setups):
            for name in names:
                source = os.path.join(directory, name)
                installed = os.path.join(examples, os.path.relpath(source, setups))
                self.assertEqual(read_bytes(installed), read_bytes(source), installed)
                self.assertEqual(os.access(installed, os.X_OK), os.access(source, os.X_OK),
                                 installed)
        self.assert_readme_names_installed_paths(os.path.join(docdir, "README.md"), root, prefix)

    def assert_readme_names_installed_paths(self, readme, root, prefix):
        with open(readme, encoding="utf-8") as f:
            text = f.read()
        self.assertNotIn("<!--", text, "a mark of the source tree was left in")
        for relative in ("scripts/", "demo/", "doc/", "build/", "build-", "tests/", "fuzz/"):
            self.assertNotRegex(text, r"(^|[\s`(])%s" % re.escape(relative),
                                "the installed README names %s of the source tree" % relative)
        docdir = prefix + "/share/doc/tollmark/"
        named = set(re.findall(r"%s[^\s`)'\"]*" % re.escape(docdir), text))
        self.assertIn("%s/share/doc/tollmark/examples/demo/" % prefix, named)
        for path in named:
            self.assertTrue(os.path.exists(root + path[len(prefix):]),
                            "the installed README names %s, which is not installed" % path)

    def assert_editor_needs_terminal(self, bindir):
        result = run_headless(os.path.join(bindir, "tmarkcfg"),
                              make_temp_dir(self, prefix="tollmark-install-run-"))
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertNotEqual(result.stderr.strip(), b"", "no message on standard error")
        self.assertEqual(result.stdout, b"")


class InstallIntoPrefixTest(InstalledProgramChecks, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = make_temp_dir(cls, prefix="tollmark-install-prefix-")
        run([cmake_tool("cmake"), "--install", BUILD, "--prefix", cls.prefix])

    def test_programs_manual_pages_and_documentation_are_installed(self):
        bindir = os.path.join(self.prefix, "bin")
        self.assert_programs_present(bindir)
        self.assertEqual(sorted(os.listdir(bindir)), sorted(PROGRAMS),
                         "only the two programs belong in bin/")
        self.assert_documentation_installed(self.prefix, self.prefix)

    def test_installed_door_without_config_name_is_a_start_up_error(self):
        if not self.assert_door_reports_missing_config_name(os.path.join(self.prefix, "bin")):
            self.skipTest("the door's runtime is not built yet")

    def test_installed_editor_without_terminal_ends_with_1(self):
        self.assert_editor_needs_terminal(os.path.join(self.prefix, "bin"))


class PlainBuildTest(InstalledProgramChecks, unittest.TestCase):
    """`cmake -S . -B build && cmake --build build`, the README's build by
    hand: the two programs, optimised, the C++ runtime a shared library,
    none of the test libraries asked for; `cmake --install` of that tree
    installs everything all the same."""

    def test_a_plain_build_is_for_use_and_needs_no_test_library(self):
        tree = release_tree()
        self.assertEqual(cache_value("CMAKE_BUILD_TYPE", tree), "Release")
        self.assertEqual(cache_value("TOLLMARK_TESTS", tree), "OFF")
        # The configure never looked for them: cmake says it did not use
        # the settings that would have hidden them.
        unused = _release["configure"].partition("not used by the project:")[2]
        for name in TEST_ONLY_PACKAGES:
            self.assertIn("CMAKE_DISABLE_FIND_PACKAGE_" + name, unused, _release["configure"])
        with open(os.path.join(tree, "CMakeCache.txt"), encoding="utf-8") as cache:
            self.assertNotIn("VTERM", cache.read())
        for name in PROGRAMS:
            libraries = linked_libraries(os.path.join(tree, name))
            self.assertTrue(any("libstdc++" in path for path in libraries), libraries)

    def test_install_needs_only_the_programs_built(self):
        prefix = make_temp_dir(self, prefix="tollmark-install-plain-")
        run([cmake_tool("cmake"), "--install", release_tree(), "--prefix", prefix])
        self.assert_programs_present(os.path.join(prefix, "bin"))
        self.assert_documentation_installed(prefix, prefix)


def package_of(path):
    """The installed Debian package that owns `path`, trying both halves of a
    merged /usr; None when no package does."""
    candidates = [path, os.path.realpath(path)]
    for candidate in list(candidates):
        if candidate.startswith("/usr/lib/"):
            candidates.append(candidate[len("/usr"):])
        elif candidate.startswith("/lib/"):
            candidates.append("/usr" + candidate)
    for candidate in candidates:
        result = subprocess.run(["dpkg-query", "-S", candidate], capture_output=True, text=True)
        if result.returncode == 0:
            return result.stdout.split(":")[0].split(",")[0].strip()
    return None


def linked_libraries(program):
    """Paths of the shared libraries `program` loads, as ldd resolves them."""
    paths = []
    for line in run(["ldd", program]).splitlines():
        match = re.search(r"=>\s*(/\S+)", line)
        if match:
            paths.append(match.group(1))
    return paths


def depends_packages(depends):
    """The package names of a Depends field, alternatives included."""
    return {re.match(r"\s*([^\s(]+)", part).group(1)
            for part in re.split(r"[,|]", depends) if part.strip()}


class DebianPackageTest(InstalledProgramChecks, unittest.TestCase):
    """The package of the tree built for use, as a distribution would build
    it."""

    @classmethod
    def setUpClass(cls):
        cls.tree = release_tree()
        cls.work = make_temp_dir(cls, prefix="tollmark-install-deb-")
        cls.deb = make_package(cls.tree, cls.work)

    def field(self, name):
        return run(["dpkg-deb", "-f", self.deb, name]).strip()

    def test_package_holds_the_programs_and_their_manual_pages(self):
        listing = run(["dpkg-deb", "-c", self.deb])
        paths = {line.split()[-1] for line in listing.splitlines() if line.strip()}
        programs = {p for p in paths if p.startswith("./usr/bin/") and not p.endswith("/")}
        self.assertEqual(programs, {"./usr/bin/tmark", "./usr/bin/tmarkcfg"})
        for page in MAN_PAGES:
            self.assertTrue({"./usr/share/man/man1/" + page,
                             "./usr/share/man/man1/" + page + ".gz"} & paths,
                            "%s not in the package:\n%s" % (page, listing))
        # Debian's place for a package's copyright and changelog.
        for name in ("copyright", "changelog.gz", "README.md"):
            self.assertIn("./usr/share/doc/tollmark/" + name, paths, listing)
        extracted = os.path.join(self.work, "extracted-docs")
        run(["dpkg-deb", "-x", self.deb, extracted])
        self.assertEqual(changelog_signature(
            os.path.join(extracted, "usr", "share", "doc", "tollmark", "changelog.gz")),
            self.field("Maintainer"))
        self.assert_documentation_installed(os.path.join(extracted, "usr"), "/usr")

    def test_control_file_names_the_package_and_declares_its_dependencies(self):
        self.assertEqual(self.field("Package"), "tollmark")
        self.assertEqual(self.field("Version"), cache_value("CMAKE_PROJECT_VERSION"))
        self.assertEqual(self.field("Section"), "comm")
        maintainer = self.field("Maintainer")
        self.assertEqual(maintainer, cache_value("TOLLMARK_PACKAGE_MAINTAINER", self.tree))
        self.assertRegex(maintainer, r"\S+ <[^>]+@[^>]+>")
        description = self.field("Description")
        for name in ("DOOR32.SYS", "Synchronet", "WWIV", "Mystic", "Maximus", "ENiGMA"):
            self.assertIn(name, description)
        depends = self.field("Depends")
        self.assertNotEqual(depends, "", "the package declares no Depends")
        declared = depends_packages(depends)
        self.assertIn("libc6", declared)

        # Every library the packed programs load comes from a declared package.
        extracted = os.path.join(self.work, "extracted")
        run(["dpkg-deb", "-x", self.deb, extracted])
        for name in PROGRAMS:
            for library in linked_libraries(os.path.join(extracted, "usr", "bin", name)):
                owner = package_of(library)
                if owner is None:
                    continue  # not from a package: nothing a Depends could name
                self.assertIn(owner, declared,
                              "%s loads %s of %s, which Depends (%s) does not name"
                              % (name, library, owner, depends))

    def test_lintian_finds_nothing(self):
        """Debian's package checker has nothing to say at any level, the
        hardening of the programs included (bound at start, read-only
        relocations, the C library's checked functions, stripped, no
        .comment section)."""
        result = subprocess.run(["lintian", "--info", "--pedantic", self.deb],
                                capture_output=True, text=True, timeout=300)
        tags = [line for line in result.stdout.splitlines() if re.match(r"[A-Z]: ", line)]
        self.assertEqual(tags, [], result.stdout + result.stderr)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_whoever_builds_the_package_names_the_maintainer(self):
        maintainer = "Jane Sysop <jane@example.net>"
        work = make_temp_dir(self, prefix="tollmark-install-maintainer-")
        cmake = cmake_tool("cmake")
        run([cmake, "-S", SOURCE, "-B", self.tree, "-DTOLLMARK_PACKAGE_MAINTAINER=" + maintainer])
        try:
            deb = make_package(self.tree, work)
        finally:
            run([cmake, "-S", SOURCE, "-B", self.tree, "-UTOLLMARK_PACKAGE_MAINTAINER"])
        self.assertEqual(run(["dpkg-deb", "-f", deb, "Maintainer"]).strip(), maintainer)
        extracted = os.path.join(work, "extracted")
        run(["dpkg-deb", "-x", deb, extracted])
        self.assertEqual(changelog_signature(
            os.path.join(extracted, "usr", "share", "doc", "tollmark", "changelog.gz")), maintainer)

    def test_package_installs_and_removes_cleanly(self):
        # A private dpkg root: the package never touches this machine's
        # /usr or its dpkg database, and other test runs can do the same at
        # the same time. Its Depends are met by the real system, not by
        # the empty database, hence --force-depends.
        root = make_temp_dir(self, prefix="tollmark-install-root-")
        admin = os.path.join(root, "var", "lib", "dpkg")
        for sub in ("info", "updates", "triggers"):
            os.makedirs(os.path.join(admin, sub))
        for name in ("status", "available"):
            open(os.path.join(admin, name), "w").close()
        dpkg = ["dpkg", "--root=" + root, "--log=/dev/null", "--force-not-root",
                "--force-depends"]
        run(dpkg + ["-i", self.deb])
        try:
            status = run(["dpkg-query", "--admindir=" + admin, "-W",
                          "-f=${Status}", "tollmark"])
            self.assertEqual(status, "install ok installed")
            bindir = os.path.join(root, "usr", "bin")
            self.assert_programs_present(bindir)
            for page in MAN_PAGES:
                self.assertTrue(os.path.isfile(
                    os.path.join(root, "usr", "share", "man", "man1", page + ".gz")))
            self.assert_editor_needs_terminal(bindir)
            self.assert_door_reports_missing_config_name(bindir)
        finally:
            run(dpkg + ["-r", "tollmark"])
        for name in PROGRAMS:
            self.assertFalse(os.path.exists(os.path.join(root, "usr", "bin", name)))
        for page in MAN_PAGES:
            self.assertFalse(os.path.exists(
                os.path.join(root, "usr", "share", "man", "man1", page + ".gz")))


class IgnoredOutputsTest(unittest.TestCase):
    def test_build_and_package_outputs_are_ignored_by_git(self):
        if not os.path.exists(os.path.join(SOURCE, ".git")):
            self.skipTest("not a git checkout")
        outputs = ["build/tmark", "build-test/unit_tests", "build-fuzz/artifacts/x",
                   "_CPack_Packages/Linux/DEB/x", "tollmark_1.0_amd64.deb", "Testing/Temporary/x",
                   "tests/e2e/__pycache__/tollmark_e2e.cpython-311.pyc"]
        result = subprocess.run(["git", "-C", SOURCE, "check-ignore", "--no-index"] + outputs,
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(sorted(result.stdout.split()), sorted(outputs), result.stderr)
        sources = ["README.md", "demo/TMARK.CFG", "doc/changelog", "scripts/build.sh"]
        result = subprocess.run(["git", "-C", SOURCE, "check-ignore", "--no-index"] + sources,
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(result.stdout, "", "sources are ignored")


class ManualPageTest(unittest.TestCase):
    def page(self, name):
        return os.path.join(SOURCE, "doc", "man", name)

    def test_pages_render_without_warnings(self):
        for name in MAN_PAGES:
            with self.subTest(page=name):
                result = subprocess.run(["groff", "-man", "-Tutf8", "-ww", "-z", self.page(name)],
                                        capture_output=True, text=True, timeout=60)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, "")

    def test_pages_render_without_warnings_in_the_c_locale(self):
        # A sysop's shell without a UTF-8 locale: the pages must not lean on
        # glyphs the ASCII device lacks.
        commands = [["groff", "-man", "-Tascii", "-ww", "-z"]]
        if shutil.which("man"):
            commands.append(["man", "-l"])
        for name in MAN_PAGES:
            for command in commands:
                with self.subTest(page=name, command=command[0]):
                    result = subprocess.run(command + [self.page(name)], capture_output=True,
                                            text=True, timeout=60, stdin=subprocess.DEVNULL,
                                            env=dict(os.environ, LC_ALL="C", MANWIDTH="80",
                                                     MANPAGER="cat", PAGER="cat"))
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(result.stderr, "")

    def test_pages_give_apropos_their_names(self):
        lexgrog = shutil.which("lexgrog")
        if lexgrog is None:
            self.skipTest("man-db's lexgrog is not installed")
        for name in MAN_PAGES:
            with self.subTest(page=name):
                program = name[:-len(".1")]
                output = run([lexgrog, self.page(name)])
                self.assertRegex(output, r": \"%s - \S" % re.escape(program))


if __name__ == "__main__":
    unittest.main()
