"""Processes and the WebDriver session of the end-to-end run.

Everything started here runs in its own process group and is killed by `Processes.stop_all`,
also when a step fails or hangs. Every wait has a bound.
"""

import contextlib
import ctypes
import os
import select
import signal
import socket
import subprocess
import time

from selenium import webdriver
from selenium.common.exceptions import TimeoutException, WebDriverException
from selenium.webdriver.common.by import By
from selenium.webdriver.remote.remote_connection import RemoteConnection
from selenium.webdriver.support.ui import WebDriverWait
from selenium.webdriver.webkitgtk.options import Options

# One HTTP call to the driver never takes longer than this: a session request to a program
# that does not allow automation would otherwise never return.
DRIVER_CALL_SECONDS = 60
WAIT_SECONDS = 30


class StepFailed(Exception):
    pass


PR_SET_PDEATHSIG = 1


def _die_with_runner():
    # Should the runner itself be killed outright, its children go too (the program and
    # the web processes end with their display and their parent).
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


class Processes:
    """Child processes, each the leader of its own process group."""

    def __init__(self, log_dir):
        self.log_dir = log_dir
        self.children = []

    def start(self, name, argv, env, **options):
        log = open(os.path.join(self.log_dir, f"{name}.log"), "ab")
        child = subprocess.Popen(argv, env=env, stdout=log, stderr=subprocess.STDOUT,
                                 start_new_session=True, preexec_fn=_die_with_runner, **options)
        log.close()
        self.children.append((name, child))
        return child

    def stop(self, child):
        with contextlib.suppress(ProcessLookupError):
            os.killpg(child.pid, signal.SIGTERM)
        try:
            child.wait(timeout=5)
        except subprocess.TimeoutExpired:
            pass
        # The group may outlive its leader (web processes of the program): end them all.
        with contextlib.suppress(ProcessLookupError):
            os.killpg(child.pid, signal.SIGKILL)
        with contextlib.suppress(subprocess.TimeoutExpired):
            child.wait(timeout=5)

    def stop_all(self):
        for _, child in reversed(self.children):
            self.stop(child)
        self.children.clear()


def group_programs(group):
    """The program files of the running processes of a process group."""
    programs = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        with contextlib.suppress(OSError):
            if os.getpgid(int(entry)) == group:
                programs.append(os.readlink(f"/proc/{entry}/exe"))
    return programs


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def wait_for_port(port, child, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if child.poll() is not None:
            raise StepFailed(f"the process ended with status {child.returncode} before port {port} opened")
        with contextlib.suppress(OSError), socket.create_connection(("127.0.0.1", port), timeout=1):
            return
        time.sleep(0.1)
    raise StepFailed(f"port {port} did not open within {seconds} s")


def start_xvfb(processes, env):
    """Starts Xvfb on a free display and returns the display name (":N")."""
    read_end, write_end = os.pipe()
    processes.start("xvfb", ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp", "-noreset"], env, pass_fds=(write_end,))
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + 20
    with os.fdopen(read_end, "rb", buffering=0) as pipe:
        while not number.endswith(b"\n"):
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise StepFailed("Xvfb did not report its display within 20 s")
            ready, _, _ = select.select([pipe], [], [], remaining)
            if not ready:
                continue
            chunk = pipe.read(16)
            if not chunk:
                raise StepFailed("Xvfb ended before it reported its display")
            number += chunk
    return ":" + number.decode().strip()


class Driver:
    """WebKitWebDriver on a free local port; sessions drive the given program."""

    def __init__(self, processes, env, program, browser_name, log_name="webdriver"):
        self.processes = processes
        self.program = program
        self.browser_name = browser_name
        self.port = free_port()
        self.child = processes.start(log_name, ["WebKitWebDriver", f"--port={self.port}"], env)
        wait_for_port(self.port, self.child, 20)
        RemoteConnection.set_timeout(DRIVER_CALL_SECONDS)

    def open_session(self, arguments=()):
        options = Options()
        options.binary_location = self.program
        for argument in arguments:
            options.add_argument(argument)
        options.set_capability("browserName", self.browser_name)
        return webdriver.Remote(command_executor=f"http://127.0.0.1:{self.port}", options=options)


def page_text(session):
    with contextlib.suppress(Exception):
        return session.execute_script("return document.body ? document.body.innerText : ''")
    return "(the page could not be read)"


def wait_until(session, description, condition, seconds=WAIT_SECONDS):
    """Waits for condition(session) to give a true value and returns that value."""

    def check(current):
        # An element may vanish or a list be empty while the page renders: look again.
        try:
            return condition(current)
        except (WebDriverException, LookupError, AttributeError):
            return False

    try:
        return WebDriverWait(session, seconds, poll_frequency=0.1).until(check)
    except TimeoutException as error:
        raise StepFailed(f"timed out after {seconds} s waiting for {description}") from error


def element(session, css):
    return session.find_element(By.CSS_SELECTOR, css)


def elements(session, css):
    return session.find_elements(By.CSS_SELECTOR, css)


def visible_text(session, css):
    """The text of the first element matching css, or None when there is none."""
    found = elements(session, css)
    return found[0].text if found else None
