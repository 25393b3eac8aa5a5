#!/usr/bin/env python3
"""End-to-end: the short form of scripts/exit-stress. The real game is started and ended
with Esc, sent to its own window, 50 times over (two private X servers side by side), at
moments spread over the intro, its end and the main loop; every game must end with
status 0 and nothing on stderr; one still running HANG_SECONDS after the first Esc is taken
as hung and has the stacks of all its threads in its cycle's log before it is killed.
"""

import os
import sys
import unittest

sys.dont_write_bytecode = True  # the source tree stays as checked out
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import exitcycles  # noqa: E402
import xharness  # noqa: E402
from xharness import built  # noqa: E402

CYCLES = 50
JOBS = 2
# A game ends within a second of an Esc seen in the main loop, and the intro's two seconds
# (slower in a sanitizer build on a busy machine) hold the first presses back: only a hang
# lasts this long.
HANG_SECONDS = 60.0


class ExitCyclesTest(unittest.TestCase):

    def test_every_start_ends_on_esc_with_status_0(self):
        log_dir = os.path.join(xharness.build_dir, "exit-cycles-logs")
        failed = exitcycles.run_cycles(built("tumblix"), xharness.source_dir, log_dir, CYCLES, JOBS,
                                       timeout=HANG_SECONDS, report=lambda line: None)
        details = []
        for number, summary in failed:
            path = os.path.join(log_dir, f"cycle-{number:04d}.log")
            text = open(path).read() if os.path.exists(path) else ""
            details.append(f"cycle {number}: {summary}\n{text[-4000:]}")
        self.assertEqual(failed, [], f"{len(failed)} of {CYCLES} cycles failed:\n" + "\n".join(details))


if __name__ == "__main__":
    xharness.main(__doc__)
