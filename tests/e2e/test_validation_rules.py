"""The validation door's rules end to end: the countdown runs its real
18 seconds, so this file keeps to one run."""

import unittest

from validation_support import make_board, snapshot, start_door


class RulesTest(unittest.TestCase):
    def test_refusing_the_rules_changes_nothing(self):
        board = make_board(self, extra=("Rules.Dat",))
        before = snapshot(board)
        tmux = start_door(self, board)
        tmux.wait_for("Begin Validation?")
        tmux.send_text("b")
        screen = tmux.wait_for("Seconds Before Continuing!")
        self.assertIn("1. Be polite.", screen)
        screen = tmux.wait_for("Waiting 0 Seconds Before Continuing!  <ENTER> To Continue", timeout=40)
        self.assertEqual(tmux.text_at(1, 4, 36), "Waiting 0 Seconds Before Continuing!")
        tmux.send_keys("Enter")
        tmux.wait_for("Do You Agree To Abide By These Rules [Y/n]?")
        tmux.send_keys("Enter")
        tmux.send_text("n")
        tmux.wait_for("You Are Going To Be Disconnected!")
        tmux.wait_for("Press <ENTER> To Continue")
        tmux.send_keys("Enter")
        self.assertEqual(tmux.wait_exit(), 0)
        self.assertEqual(snapshot(board), before)


if __name__ == "__main__":
    unittest.main()
