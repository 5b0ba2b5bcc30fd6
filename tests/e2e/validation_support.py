"""Helpers of the validation door's end-to-end tests: a scratch board
directory from the fixtures, the door run with local log-on in tmux, and
the door's files read back."""

import datetime
import os
import shutil

from tollmark_e2e import Tmux, build_path, fixture_path, make_temp_dir

BOARD_FILES = ("TMARK.CFG", "PHONE.DAT", "SFDOORS.DAT")
CALLER = "Jane Local"


def make_board(testcase, extra=(), without=()):
    """A board directory holding the fixture's files (less `without`) and
    the display files named in `extra`."""
    board = make_temp_dir(testcase, prefix="tollmark-validation-")
    for name in BOARD_FILES + tuple(extra):
        if name not in without:
            shutil.copy(fixture_path("validation", name), os.path.join(board, name))
    return board


def read(board, name):
    with open(os.path.join(board, name), "rb") as f:
        return f.read()


def write(board, name, data):
    with open(os.path.join(board, name), "wb") as f:
        f.write(data)


def snapshot(board):
    """Every file of the board with its bytes."""
    return {name: read(board, name) for name in sorted(os.listdir(board))}


def date_stamps():
    """Today's stamp as MM-DD-YY, and tomorrow's for a run across midnight."""
    today = datetime.date.today()
    return {day.strftime("%m-%d-%y") for day in (today, today + datetime.timedelta(days=1))}


def fixture_door_info_lines():
    with open(fixture_path("validation", "SFDOORS.DAT"), "rb") as f:
        return f.read().split(b"\r\n")[:39]


def start_door(testcase, board, name=CALLER):
    """The door with local log-on on an 80 x 25 tmux terminal, signed on as
    `name`; returns the Tmux, cleaned up at the end of the test."""
    tmux = Tmux([build_path("tmark"), "TMARK.CFG", "/L"], cwd=board)
    testcase.addCleanup(tmux.kill)
    tmux.wait_for("Please enter your name:")
    tmux.send_text(name)
    tmux.send_keys("Enter")
    return tmux
