"""The real host on a real terminal (tmux, 80 x 25): CP437 glyphs and PC
colours, PC keys, the screen after exit, signals, waits that sleep, the
shell, and the headless console when there is no terminal for the sysop."""

import os
import signal
import socket
import subprocess
import time
import unittest

from tollmark_e2e import Style, Tmux, build_path, exit_code_of, stop_process, wait_until

PROBE = build_path("console_probe")
# The probe's environment: no line on stdio unless a test says so.
CLEAN = {"TMARK_COM1": None, "TMARK_COM2": None, "TMARK_COM3": None, "TMARK_COM4": None,
         "COMSPEC": None, "SHELL": "/bin/sh", "PS1": "probe-shell> ", "ENV": None}


def process_state(pid):
    """State letter and used processor ticks of a process."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return fields[0], int(fields[11]) + int(fields[12])


def _command_line(pid):
    try:
        with open("/proc/%d/cmdline" % pid) as f:
            return f.read()
    except FileNotFoundError:
        return ""


def _descendants(pid):
    found = []
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            children = [int(c) for c in f.read().split()]
    except FileNotFoundError:
        return found
    for child in children:
        found.append(child)
        found.extend(_descendants(child))
    return found


class ConsoleProbeCase(unittest.TestCase):
    def start(self, args=(), env=None, width=80, height=25):
        tmux = Tmux([PROBE] + list(args), env=dict(CLEAN, **(env or {})), width=width,
                    height=height)
        self.addCleanup(tmux.kill)
        return tmux

    def start_ready(self, **kwargs):
        tmux = self.start(**kwargs)
        tmux.wait_for("Ready")
        return tmux

    def key_lines(self, tmux):
        return [line.strip() for line in tmux.lines() if line.startswith("Key: ")]


class PictureTest(ConsoleProbeCase):
    def test_box_and_shade_characters_in_their_colours(self):
        tmux = self.start_ready()
        self.assertEqual(tmux.text_at(1, 1, 24), "Console probe headless=0")
        self.assertEqual(tmux.text_at(10, 3, 11), "\u2554" + "\u2550" * 9 + "\u2557")
        self.assertEqual(tmux.text_at(10, 4, 11), "\u2551" + " " * 9 + "\u2551")
        self.assertEqual(tmux.text_at(10, 6, 10), "\u2588" * 5 + "\u2592" * 5)
        self.assertEqual(tmux.text_at(80, 25, 1), "Z")
        cells = {row: tmux.cells(row) for row in (1, 3, 4, 6, 25)}
        expected = [
            # column, row, style (PC colours: 1 blue, 4 red; 8-15 bright)
            (1, 1, Style(fg=7, bg=0)),
            (10, 3, Style(fg=15, bg=4)),      # attribute 1Fh: white on blue
            (15, 3, Style(fg=15, bg=4)),
            (20, 3, Style(fg=15, bg=4)),
            (10, 4, Style(fg=11, bg=4)),      # 1Eh: yellow on blue
            (20, 4, Style(fg=11, bg=4)),
            (10, 6, Style(fg=9, bg=0)),       # 0Ch: light red on black
            (15, 6, Style(fg=11, bg=4, blink=True)),   # 9Eh: blinking yellow on blue
            (80, 25, Style(fg=15, bg=1)),     # 4Fh: white on red
        ]
        for column, row, style in expected:
            self.assertEqual(cells[row][column - 1][1], style, "column %d row %d" % (column, row))
        self.assertFalse(tmux.alternate_screen())

    def test_cursor_follows_the_screen_and_can_be_hidden(self):
        tmux = self.start_ready()
        self.assertEqual(tmux.cursor(), (1, 11))
        self.assertTrue(tmux.cursor_visible())
        tmux.send_text("c")
        wait_until(lambda: not tmux.cursor_visible(), what="the cursor to go")
        tmux.send_text("c")
        wait_until(tmux.cursor_visible, what="the cursor to come back")
        self.assertEqual(tmux.cursor(), (1, 13))

    def test_smaller_terminal_then_resize_redraws_everything(self):
        tmux = self.start(width=40, height=12)
        # Said once, over the top row, until a key: the rest shows the rows
        # down to the cursor, with the rows below the window at the bottom.
        tmux.wait_for("Terminal too small (40x12): need 80x24")
        tmux.wait_for("Ready")
        self.assertEqual(tmux.text_at(10, 2, 11), "\u2554" + "\u2550" * 9 + "\u2557")
        tmux.send_keys("F6")
        tmux.wait_for("Key: 00 40")
        self.assertNotIn("too small", tmux.capture())
        self.assertEqual(tmux.text_at(10, 1, 11), "\u2554" + "\u2550" * 9 + "\u2557")
        self.assertEqual(tmux.cursor(), (1, 10))
        tmux.resize(80, 25)
        wait_until(lambda: tmux.text_at(80, 25, 1) == "Z", what="the bottom right cell")
        self.assertEqual(tmux.text_at(1, 1, 24), "Console probe headless=0")
        self.assertEqual(tmux.text_at(10, 6, 10), "\u2588" * 5 + "\u2592" * 5)
        self.assertEqual(tmux.cells(25)[79][1], Style(fg=15, bg=1))
        tmux.resize(20, 5)
        tmux.send_keys("F7")
        tmux.resize(80, 25)
        tmux.wait_for("Key: 00 41")
        self.assertEqual(self.key_lines(tmux), ["Key: 00 40", "Key: 00 41"])

    def test_24_rows_lose_the_top_row_and_keep_the_bottom_rows(self):
        tmux = self.start(width=80, height=24)
        tmux.wait_for("Ready")
        self.assertEqual(tmux.text_at(10, 2, 11), "\u2554" + "\u2550" * 9 + "\u2557")
        self.assertEqual(tmux.text_at(80, 24, 1), "Z")
        self.assertEqual(tmux.cursor(), (1, 10))
        self.assertNotIn("too small", tmux.capture())


class KeyboardTest(ConsoleProbeCase):
    def test_keys_arrive_as_pc_codes(self):
        tmux = self.start_ready()
        keys = [
            ("F6", "00 40"), ("F7", "00 41"), ("F9", "00 43"), ("F10", "00 44"),
            ("Home", "00 47"), ("M-d", "00 20"), ("F1", "00 3B"), ("Up", "00 48"),
            ("PageUp", "00 49"), ("Left", "00 4B"), ("Right", "00 4D"), ("End", "00 4F"),
            ("Down", "00 50"), ("PageDown", "00 51"), ("IC", "00 52"), ("DC", "00 53"),
            ("Escape", "1B"), ("Enter", "0D"), ("BSpace", "08"), ("A", "41"),
        ]
        for name, codes in keys:
            tmux.send_keys(name)
            # One at a time, so that Esc is not taken for Alt with the next key.
            wait_until(lambda: self.key_lines(tmux)[-1:] == ["Key: " + codes],
                       what="the key %s as %s" % (name, codes))
            tmux.send_text("-")
            wait_until(lambda: self.key_lines(tmux)[-1:] == ["Key: 2D"], what="the separator")

    def test_line_input_echoes_and_erases(self):
        tmux = self.start_ready()
        tmux.send_text("l")
        tmux.wait_for("Line?")
        tmux.send_text("hello")
        tmux.send_keys("BSpace", "F1")
        tmux.send_text("p world!")
        tmux.wait_for("Line? hellp worl")
        tmux.send_keys("Enter")
        tmux.wait_for("Line: [hellp worl]")


class ExitTest(ConsoleProbeCase):
    def test_screen_stays_after_exit_with_the_cursor_where_it_was(self):
        tmux = self.start_ready()
        tmux.send_keys("F6")
        tmux.wait_for("Key: 00 40")
        tmux.send_text("q")
        self.assertEqual(tmux.wait_exit(), 7)
        tmux.wait_for("Exit handler ran")
        self.assertEqual(tmux.text_at(10, 3, 11), "\u2554" + "\u2550" * 9 + "\u2557")
        self.assertEqual(tmux.text_at(1, 11, 10), "Key: 00 40")
        self.assertEqual(tmux.text_at(80, 25, 1), "Z")
        self.assertFalse(tmux.alternate_screen())
        self.assertEqual(tmux.cursor(), (17, 24))

    def test_sigterm_ends_a_long_sleep_through_the_exit_handler(self):
        tmux = self.start_ready()
        tmux.send_text("d")
        tmux.wait_for("Sleeping")
        os.kill(tmux.program_pid(), signal.SIGTERM)
        self.assertEqual(tmux.wait_exit(), 0)
        screen = tmux.wait_for("Exit handler ran")
        self.assertNotIn("Slept", screen)

    def test_hangup_and_interrupt_end_waits(self):
        # SIGQUIT is what Ctrl-\ on the sysop's terminal sends.
        for sig, key in ((signal.SIGHUP, "w"), (signal.SIGINT, "w"), (signal.SIGQUIT, "w"),
                         (signal.SIGTERM, None)):
            with self.subTest(signal=sig, key=key):
                tmux = self.start_ready()
                if key:
                    tmux.send_text(key)
                    tmux.wait_for("Waiting")
                os.kill(tmux.program_pid(), sig)
                self.assertEqual(tmux.wait_exit(), 0)
                tmux.wait_for("Exit handler ran")
                tmux.kill()

    def test_waits_sleep_without_using_the_processor(self):
        tmux = self.start_ready()
        pid = tmux.program_pid()
        for key, shown in ((None, "Ready"), ("w", "Waiting"), ("d", "Sleeping")):
            if key:
                tmux.send_text(key)
            tmux.wait_for(shown)
            wait_until(lambda: process_state(pid)[0] == "S", what="the probe to sleep")
            states = []
            _, ticks_before = process_state(pid)
            for _ in range(20):
                states.append(process_state(pid)[0])
                time.sleep(0.05)
            _, ticks_after = process_state(pid)
            self.assertLessEqual(states.count("R"), 1, "%s: %s" % (shown, states))
            self.assertLessEqual(ticks_after - ticks_before, 2, shown)
            if key == "w":
                tmux.send_text("x")
                tmux.wait_for("Woke")
                # KeyPressed saw the key and left it to be read.
                tmux.wait_for("Woke\nKey: 78")


class ShellTest(ConsoleProbeCase):
    def test_shell_runs_on_the_terminal_and_the_screen_comes_back(self):
        tmux = self.start_ready()
        tmux.send_text("s")
        # The shell starts at the screen's cursor, in the screen's window.
        tmux.wait_for("Key: 73\nprobe-shell>")
        self.assertEqual(tmux.cursor(), (14, 12))
        pid = tmux.program_pid()
        # The shell is the terminal's foreground job: Ctrl-C there is its own.
        tmux.send_text("sleep 60")
        tmux.send_keys("Enter")
        wait_until(lambda: any(_command_line(child).startswith("sleep")
                               for child in _descendants(pid)), what="sleep to run")
        tmux.send_keys("C-c")
        tmux.wait_for(lambda screen: screen.count("probe-shell>") >= 2)
        self.assertIsNone(tmux.exit_code())
        # Its output scrolls inside the window (rows 10-23): the rows below
        # it, where the door has its status line, stay as they were.
        tmux.send_text("seq 1 40")
        tmux.send_keys("Enter")
        tmux.wait_for("40\nprobe-shell>")
        self.assertEqual(tmux.text_at(1, 23, 12), "probe-shell>")
        self.assertEqual(tmux.text_at(1, 24, 80), " " * 80)
        self.assertEqual(tmux.text_at(80, 25, 1), "Z")
        self.assertEqual(tmux.text_at(10, 3, 11), "\u2554" + "\u2550" * 9 + "\u2557")
        tmux.send_text("echo shell-said-$((6*7)); exit")
        tmux.send_keys("Enter")
        tmux.wait_for("Shell: 1")
        # The picture is whole again; the shell's words are gone.
        screen = tmux.capture()
        self.assertNotIn("shell-said-42", screen)
        self.assertEqual(tmux.text_at(10, 3, 11), "\u2554" + "\u2550" * 9 + "\u2557")
        self.assertEqual(tmux.cells(3)[9][1], Style(fg=15, bg=4))
        tmux.send_keys("F10")
        tmux.wait_for("Key: 00 44")

    def test_comspec_that_cannot_start_reports_failure(self):
        tmux = self.start_ready(env={"COMSPEC": "/nonexistent/COMMAND.COM"})
        tmux.send_text("s")
        tmux.wait_for("Shell: 0")
        self.assertEqual(tmux.text_at(10, 3, 11), "\u2554" + "\u2550" * 9 + "\u2557")


class HeadlessTest(ConsoleProbeCase):
    def run_without_terminal(self, args, env=None, end_with=None):
        """Runs the probe with no controlling terminal (its own session,
        standard input from /dev/null)."""
        environment = dict(os.environ)
        environment.update({k: v for k, v in CLEAN.items() if v is not None})
        for k, v in CLEAN.items():
            if v is None:
                environment.pop(k, None)
        environment.update(env or {})
        process = subprocess.Popen([PROBE] + list(args), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   start_new_session=True, env=environment)
        self.addCleanup(stop_process, process)
        if end_with is not None:
            wait_until(lambda: process_state(process.pid)[0] == "S", what="the probe to wait")
            process.send_signal(end_with)
        out, err = process.communicate(timeout=15)
        return process.returncode, out, err

    def test_without_terminal_it_runs_headless_until_a_signal(self):
        code, out, err = self.run_without_terminal([], end_with=signal.SIGTERM)
        self.assertEqual((code, out, err), (0, b"", b""))

    def test_notice_goes_to_standard_error_when_headless(self):
        code, out, err = self.run_without_terminal(["--notice"])
        self.assertEqual(code, 0)
        self.assertEqual(out, b"")
        self.assertEqual(err.decode("utf-8"), "\u25A0 Notice \u2554\u2550\u2557\n")

    def test_notice_never_goes_to_the_caller_on_standard_error(self):
        # The door on the caller's connection (stdio), its standard error the
        # same connection, as BBSes start native doors: nothing reaches it.
        ours, theirs = socket.socketpair()
        self.addCleanup(ours.close)
        environment = dict(os.environ, TMARK_COM1="stdio")
        process = subprocess.Popen([build_path("tmark")], stdin=theirs, stdout=theirs,
                                   stderr=theirs, start_new_session=True, env=environment)
        theirs.close()
        self.assertEqual(exit_code_of(process), 0)
        ours.settimeout(15)
        self.assertEqual(ours.recv(4096), b"")

    def test_a_required_terminal_that_is_missing_is_an_error(self):
        code, out, err = self.run_without_terminal(["--require-terminal"])
        self.assertEqual(code, 2)
        self.assertTrue(err.startswith(b"console_probe: no usable terminal: "), err)
        self.assertEqual(err.count(b"\n"), 1)

    def test_unusable_term_is_headless_or_an_error(self):
        tmux = self.start(args=["--require-terminal"], env={"TERM": "no-such-terminal-type"})
        self.assertEqual(tmux.wait_exit(), 2)
        tmux.wait_for('no usable terminal: unknown terminal type "no-such-terminal-type"')
        tmux = self.start(args=["--require-terminal"], env={"TERM": "dumb"})
        self.assertEqual(tmux.wait_exit(), 2)
        tmux.wait_for(lambda screen: 'no usable terminal: the terminal type "dumb" cannot place '
                      'the cursor' in screen.replace("\n", ""))
        tmux = self.start(args=["--notice"], env={"TERM": "no-such-terminal-type"})
        self.assertEqual(tmux.wait_exit(), 0)
        tmux.wait_for("\u25A0 Notice \u2554\u2550\u2557")

    def test_terminal_that_is_the_callers_line_is_never_drawn_on(self):
        tmux = self.start(env={"TMARK_COM1": "stdio"})
        pid = tmux.program_pid()
        wait_until(lambda: process_state(pid)[0] == "S", what="the probe to wait")
        tmux.send_keys("F6", "q")
        os.kill(pid, signal.SIGTERM)
        self.assertEqual(tmux.wait_exit(), 0)
        screen = tmux.capture()
        self.assertNotIn("Console probe", screen)
        self.assertNotIn("Key:", screen)


if __name__ == "__main__":
    unittest.main()
