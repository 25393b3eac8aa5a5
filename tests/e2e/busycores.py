"""Every core kept busy while a test runs: one process per core the test may use, each
spinning at normal priority, as other work on a shared machine would. Standard library
only.
"""

import os
import subprocess
import sys

import xharness

SPIN = "while True: pass"


class BusyCores:
    """A context: one spinning process per usable core from entry to exit."""

    def __init__(self):
        self.processes = []

    def __enter__(self):
        # Stopped by the runner's clean-up too, when a run is interrupted.
        xharness._running.append(self)
        for _ in os.sched_getaffinity(0):
            self.processes.append(subprocess.Popen([sys.executable, "-c", SPIN], stdin=subprocess.DEVNULL,
                                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                                   preexec_fn=xharness._die_with_parent))
        return self

    def __exit__(self, *exc):
        self.stop()

    def stop(self):
        for process in self.processes:
            process.kill()
        for process in self.processes:
            process.wait()
        self.processes = []
        if self in xharness._running:
            xharness._running.remove(self)
