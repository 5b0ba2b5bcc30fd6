"""Sixteen door nodes validating at once over one shared phone database and
log, while the sysop adds and deletes numbers in tmarkcfg. Afterwards
PHONE.DAT holds every validated number once and every editor change, with
no record torn or lost, and TMARK.LOG one whole line per decision.

Layout, as a multi-node BBS on Linux keeps it: the door takes its door
information file from its current directory, and each node has its own.
So each node gets a directory of its own (door information file,
TMARK.CFG, its drop directory) in which PHONE.DAT and TMARK.LOG are
symbolic links to the one shared copy in the door's main directory, where
the sysop runs tmarkcfg."""

import os
import re
import threading
import time
import unittest

from reliability_support import RemoteCaller, answer_prompts, config, make_node
from tollmark_e2e import Tmux, build_path, crash_report, make_temp_dir, phone_file, wait_until

NODES = 16
SAME = b"555-246-8100"  # the number half the callers give
FREE = b"000-000-0000"
KEPT = b"212-555-0001"
DELETED = (b"212-555-0002", b"212-555-0003")
ADDED = (b"312-555-0101", b"312-555-0102", b"312-555-0103")
NODE_DEADLINE = 90.0
MENU_PROMPT = "[ ] Select - A V D E Q Or Esc ?"
ADD_PROMPT = "Enter Phone Number To Add [ESC Quits]:"
REMOVE_PROMPT = "[Esc Quits]:"
LOG_LINE = re.compile(rb"\xfe \d\d-\d\d-\d\d (Caller \d\d) (Validated=Yes NewSec=20|Validated=No) \r\n")


def node_number(node):
    return SAME if node < NODES // 2 else b"555-300-%04d" % node


class Sysop:
    """tmarkcfg in the main directory, driven through its menus."""

    def __init__(self, testcase, directory):
        self.errors = os.path.join(directory, ".editor-stderr")
        self.tmux = Tmux("exec %s 2>%s" % (build_path("tmarkcfg"), self.errors), cwd=directory)
        testcase.addCleanup(self.tmux.kill)
        self.tmux.wait_for(MENU_PROMPT)

    def to_prompt(self, prompt):
        """Pages through the list (which the doors make longer meanwhile)
        until `prompt` shows."""
        while True:
            screen = self.tmux.wait_for(
                lambda s: prompt in s or s.rstrip().endswith("<ENTER>"), timeout=30)
            if prompt in screen:
                return
            self.tmux.send_keys("Enter")
            wait_until(lambda: self.tmux.capture() != screen, what="the next page")

    def answer_yes(self, question):
        """Answers the question once it shows, and waits until the list
        that follows has replaced it: the prompt of the question's own
        screen must not be taken for the next one."""
        self.tmux.wait_for(question)
        self.tmux.send_text("y")
        self.tmux.wait_for(lambda screen: question not in screen)

    def add(self, number):
        self.tmux.send_text("a")
        self.to_prompt(ADD_PROMPT)
        self.tmux.send_text(number.decode().replace("-", ""))
        self.answer_yes("Is This Correct [Y/n]?")
        self.to_prompt(ADD_PROMPT)
        self.tmux.send_keys("Escape")
        self.tmux.wait_for(MENU_PROMPT)

    def delete(self, number):
        self.tmux.send_text("d")
        self.to_prompt(REMOVE_PROMPT)
        self.tmux.send_text(number.decode().replace("-", ""))
        self.answer_yes("Are You Sure You Want To Clear %s [Y/n]?" % number.decode())
        self.to_prompt(REMOVE_PROMPT)
        self.tmux.send_keys("Escape")
        self.tmux.wait_for(MENU_PROMPT)

    def quit(self):
        self.tmux.send_text("q")
        code = self.tmux.wait_exit()
        with open(self.errors, "rb") as f:
            return code, f.read()


class ManyNodesTest(unittest.TestCase):
    def make_nodes(self):
        self.main = make_temp_dir(self, prefix="tollmark-nodes-")
        with open(os.path.join(self.main, "PHONE.DAT"), "wb") as f:
            f.write(phone_file((FREE, KEPT) + DELETED))
        with open(os.path.join(self.main, "TMARK.CFG"), "wb") as f:
            f.write(config("/BBS/NODE1", bbs_type=b"SF"))
        return [make_node(self.main, "node%02d" % node, b"Caller %02d" % node, node_number(node),
                          rate=b"%d" % (2400 * (1 + node % 4)))
                for node in range(NODES)]

    def test_sixteen_nodes_and_the_editor_share_one_directory(self):
        nodes = self.make_nodes()
        originals = {}
        for directory in nodes:
            with open(os.path.join(directory, "SFDOORS.DAT"), "rb") as f:
                originals[directory] = f.read()
        sysop = Sysop(self, self.main)

        callers = [RemoteCaller(directory) for directory in nodes]
        for caller in callers:
            self.addCleanup(caller.close)
        deadline = time.monotonic() + NODE_DEADLINE
        drivers = [threading.Thread(target=answer_prompts, args=(caller, deadline), daemon=True)
                   for caller in callers]
        for driver in drivers:
            driver.start()

        # The sysop works on the database while the nodes validate.
        sysop.add(ADDED[0])
        sysop.delete(DELETED[0])
        sysop.add(ADDED[1])
        sysop.delete(DELETED[1])
        sysop.add(ADDED[2])

        codes = [caller.wait_exit(timeout=max(1.0, deadline - time.monotonic()))
                 for caller in callers]
        for driver in drivers:
            driver.join(5)
        editor_code, editor_errors = sysop.quit()
        self.assertEqual(editor_code, 0)
        self.assertIsNone(crash_report(editor_errors))
        for node, (caller, code) in enumerate(zip(callers, codes)):
            self.assertIsNone(crash_report(caller.stderr()), "node %d" % node)
            self.assertEqual(code, 0, "node %d: %r" % (node, caller.stderr()))

        # The log: one whole line per node, none torn or interleaved.
        with open(os.path.join(self.main, "TMARK.LOG"), "rb") as f:
            log = f.read()
        lines = log.split(b"\r\n")
        self.assertEqual(lines[-1], b"")
        decisions = [LOG_LINE.fullmatch(line + b"\r\n") for line in lines[:-1]]
        self.assertTrue(all(decisions), log)
        self.assertEqual(sorted(m.group(1) for m in decisions),
                         [b"Caller %02d" % n for n in range(NODES)])
        validated = {int(m.group(1)[-2:]) for m in decisions if b"Yes" in m.group(2)}
        self.assertTrue(set(range(NODES // 2, NODES)) <= validated)
        # The number is claimed before anybody is upgraded: one caller of the
        # shared number is validated, the others refused.
        self.assertEqual(len(validated & set(range(NODES // 2))), 1, validated)

        # Each node's own door information file: rewritten whole when its
        # caller was validated, untouched when refused.
        for node, directory in enumerate(nodes):
            with open(os.path.join(directory, "SFDOORS.DAT"), "rb") as f:
                info = f.read()
            if node in validated:
                rows = info.split(b"\r\n")
                self.assertEqual((len(rows), rows[-1], rows[10], rows[15], rows[30]),
                                 (40, b"", b"20", b"1800", node_number(node)), "node %d" % node)
            else:
                self.assertEqual(info, originals[directory], "node %d" % node)

        # PHONE.DAT: whole records only, each a number somebody wrote.
        with open(os.path.join(self.main, "PHONE.DAT"), "rb") as f:
            phone = f.read()
        self.assertEqual(len(phone) % 13, 0)
        records = [phone[i:i + 13] for i in range(0, len(phone), 13)]
        texts = []
        for record in records:
            self.assertLessEqual(record[0], 12, record)
            self.assertEqual(record[1 + record[0]:], bytes(12 - record[0]), record)
            texts.append(record[1:1 + record[0]])
        numbers = sorted(t for t in texts if t != FREE)
        expected = sorted([KEPT, SAME] + list(ADDED) +
                          [node_number(n) for n in range(NODES // 2, NODES)])
        self.assertEqual(numbers, expected)
        print("\nmany nodes: %d nodes, %d decisions (%d validated), %d records checked, "
              "%d editor changes" % (NODES, len(decisions), len(validated), len(records),
                                     len(ADDED) + len(DELETED)))


if __name__ == "__main__":
    unittest.main()
