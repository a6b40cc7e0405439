#!/usr/bin/python3
"""Drives the real program window as a player does: from the profile list to finished mods.

Run with Debian's /usr/bin/python3 (python3-selenium). Starts Xvfb and WebKitWebDriver, gives
the program a temporary home with a fake game folder, and checks each scenario in the page.
On a failure it prints the failed step and what the page showed; it always ends what it
started.
"""

import argparse
import contextlib
import json
import os
import re
import shutil
import signal
import sys
import time
import traceback
import zipfile

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

import fake_game
import harness
from harness import StepFailed, element, elements, visible_text, wait_until
from png_image import distinct_colours, read_png

APP_NAME = "quillharbor"
APP_FOLDER = "com.marlowgate.quillharbor"
WINDOW_SIZE = (650, 750)
WHOLE_RUN_SECONDS = 420
PRODUCT_REFUSAL_SECONDS = 15
SCENARIOS = ["product", "start", "fleet", "pack_truck", "trailers", "pack_road_train", "binary", "broken", "language", "restart", "about",
             "command_names", "link_hand_off"]


class Run:
    def __init__(self, arguments):
        self.program = os.path.abspath(arguments.program)
        self.product = os.path.abspath(arguments.product)
        self.fixtures = os.path.abspath(arguments.fixtures)
        self.out = os.path.abspath(arguments.out)
        self.scenarios = arguments.scenarios
        self.session = None
        self.current_step = "setting up"

    # ---- setting up

    def make_home(self):
        if os.path.exists(self.out):
            shutil.rmtree(self.out)
        home = os.path.join(self.out, "home")
        folders = {"XDG_DATA_HOME": "data", "XDG_CONFIG_HOME": "config",
                   "XDG_CACHE_HOME": "cache", "XDG_RUNTIME_DIR": "runtime"}
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home,
               "LANG": "C.UTF-8", "TZ": os.environ.get("TZ", "UTC"),
               "GSETTINGS_BACKEND": "memory", "NO_AT_BRIDGE": "1",
               # No session bus: nothing may start one that outlives the run.
               "DBUS_SESSION_BUS_ADDRESS": "disabled:"}
        for variable, folder in folders.items():
            env[variable] = os.path.join(home, folder)
            os.makedirs(env[variable], mode=0o700)
        os.makedirs(os.path.join(self.out, "logs"))
        self.env = env
        self.data_home = env["XDG_DATA_HOME"]
        os.environ["TZ"] = env["TZ"]
        time.tzset()
        self.game_dir, self.slot_times = fake_game.build_game_folder(self.data_home, self.fixtures)
        self.mod_dir = os.path.join(self.game_dir, "mod")

    @contextlib.contextmanager
    def step(self, name):
        """Names the step being run; a failure is reported with the innermost step's name."""
        outer, self.current_step = self.current_step, name
        print(f"-- {name}", flush=True)
        yield
        self.current_step = outer

    def start_program(self):
        with self.step("start the program in a WebDriver session"):
            self.session = self.driver.open_session()
            wait_until(self.session, "the page (profile select)",
                       lambda s: element(s, "#profile-select"))

    def stop_program(self):
        if self.session is not None:
            session, self.session = self.session, None
            with contextlib.suppress(Exception):
                session.quit()

    # ---- helpers on the page

    def options(self, css):
        return [(option.get_attribute("value"), option.text)
                for option in elements(self.session, f"{css} option")]

    def choose(self, css, value):
        Select(element(self.session, css)).select_by_value(value)

    def type_into(self, css, text):
        field = element(self.session, css)
        field.click()
        field.send_keys(Keys.CONTROL, "a")
        field.send_keys(Keys.BACKSPACE)
        if text:
            field.send_keys(text)
        wait_until(self.session, f"{css} to hold {text!r}",
                   lambda s: element(s, css).get_attribute("value") == text)

    def analyse(self):
        button = wait_until(self.session, "the analyse button to be enabled",
                            lambda s: element(s, ".btn-analyze").is_enabled()
                            and element(s, ".btn-analyze"))
        button.click()

    def expect_status(self, kind, message):
        """Waits for the status box with this message; an error box ends the wait at once."""

        def shown(session):
            boxes = elements(session, ".status-msg")
            if not boxes:
                return None
            text = boxes[0].find_element(By.CSS_SELECTOR, "p").text
            kinds = boxes[0].get_attribute("class").split()
            return (kinds, text) if text == message or "error" in kinds else None

        kinds, text = wait_until(self.session, f"the {kind} box {message!r}", shown)
        self.expect_equal((kind in kinds, text), (True, message), f"the {kind} box")

    def wait_for_fleet(self, description, condition):
        """Waits after an analysis until condition holds; an error box ends the wait at once."""
        wait_until(self.session, description,
                   lambda s: condition(s) or elements(s, ".status-msg.error"))
        errors = elements(self.session, ".status-msg.error p")
        if errors:
            raise StepFailed(f"the analysis failed: {errors[0].text!r}")

    def mode_button(self, index):
        return elements(self.session, ".selection-area .game-selector-compact button")[index]

    def expect(self, condition, message):
        if not condition:
            raise StepFailed(message)

    def expect_equal(self, shown, expected, what):
        if shown != expected:
            raise StepFailed(f"{what}: expected {expected!r}, the page shows {shown!r}")

    # ---- scenarios

    def scenario_product(self):
        with self.step("the product program refuses a WebDriver session"):
            driver = harness.Driver(self.processes, self.env, self.product, APP_NAME, "webdriver-product")
            harness.RemoteConnection.set_timeout(PRODUCT_REFUSAL_SECONDS)
            try:
                session = driver.open_session()
            except Exception:  # the request is never answered, or is refused
                session = None
            finally:
                harness.RemoteConnection.set_timeout(harness.DRIVER_CALL_SECONDS)
                running = harness.group_programs(driver.child.pid)
                self.processes.stop(driver.child)
            if session is not None:
                raise StepFailed(f"{self.product} accepted a WebDriver session")
            # Refused while it ran, not because it could not start.
            self.expect(self.product in running, f"{self.product} was not running: {running}")

    def scenario_start(self):
        with self.step("start: the profile select shows the decoded profile name"):
            profiles = wait_until(self.session, "a profile option",
                                  lambda s: self.options("#profile-select"))
            self.expect_equal(profiles, [(fake_game.PROFILE_ID, fake_game.PROFILE_NAME)], "profiles")
        with self.step("start: the save select lists the slots with their times, newest first"):
            expected = [(slot, f"{name} ({fake_game.shown_time(self.slot_times[slot])})")
                        for slot, name in ((fake_game.TEXT_SLOT, fake_game.TEXT_SLOT_NAME),
                                           (fake_game.BINARY_SLOT, fake_game.BINARY_SLOT_NAME),
                                           (fake_game.BROKEN_SLOT, fake_game.BROKEN_SLOT_NAME))]
            saves = wait_until(self.session, "three save options",
                               lambda s: len(self.options("#save-select")) == 3
                               and self.options("#save-select"))
            self.expect_equal(saves, expected, "saves")
            self.expect_equal(element(self.session, "#save-select").get_attribute("value"),
                              fake_game.TEXT_SLOT, "selected save")
            self.expect_equal(visible_text(self.session, ".empty-state p"),
                              "No truck found in this savegame.", "empty preview")

    def scenario_fleet(self):
        with self.step("analyse the text save: the fleet block lists the trucks, driven first"):
            self.analyse()
            self.wait_for_fleet("the vehicle select", lambda s: elements(s, "#vehicle-select"))
            trucks = [(value, text.strip()) for value, text in self.options("#vehicle-select")]
            self.expect_equal(trucks, [(fake_game.DRIVEN_TRUCK, "SCANIA R_2016 (Driving)"),
                                       (fake_game.OTHER_TRUCK, "DAF XF_EURO6")], "truck options")
            self.expect_equal([self.mode_button(i).text for i in (0, 1)],
                              ["Truck (2)", "Trailer (3)"], "mode buttons")
        with self.step("analyse the text save: the preview shows brand, model and accessories"):
            heading = wait_until(self.session, "the truck preview",
                                 lambda s: visible_text(s, ".truck-info h3"))
            self.expect_equal(heading.strip(), "scania r_2016", "preview heading")
            self.expect_equal(visible_text(self.session, ".truck-info p"),
                              f"{len(fake_game.SCANIA_ACCESSORIES)} accessories captured",
                              "accessory line")
            self.expect_equal(element(self.session, "#mod-name").get_attribute("value"),
                              "scania r_2016", "mod name")

    def pack(self, mod_name, button_text):
        self.type_into("#mod-name", mod_name)
        button = element(self.session, ".btn-pack")
        self.expect_equal(button.text, button_text, "pack button")
        button.click()
        archive = os.path.join(self.mod_dir, mod_name.replace(" ", "_").lower() + ".scs")
        self.expect_status("success", f"Mod created successfully!\n{archive}")
        self.expect(os.path.isfile(archive), f"{archive} was not written")
        with zipfile.ZipFile(archive) as mod:
            self.expect(mod.testzip() is None, f"{archive} holds a damaged entry")
            entries = {info.filename: info for info in mod.infolist()}
            self.expect(all(info.compress_type == zipfile.ZIP_STORED for info in entries.values()),
                        f"{archive} holds compressed entries")
            return {name: mod.read(name).decode("utf-8") if not name.endswith((".jpg", "/")) else ""
                    for name in entries}

    def expect_tree(self, names, fixed, patterns):
        """The archive holds exactly the fixed names and one name per pattern."""
        rest = sorted(set(names) - set(fixed))
        missing = sorted(set(fixed) - set(names))
        self.expect(not missing, f"the archive lacks {missing}; it holds {sorted(names)}")
        matched = []
        for pattern in patterns:
            hits = [name for name in rest if re.fullmatch(pattern, name)]
            self.expect(len(hits) == 1, f"the archive has {hits} for {pattern}; it holds {sorted(names)}")
            matched += hits
        self.expect(sorted(matched) == rest, f"unexpected entries {sorted(set(rest) - set(matched))}")
        return matched

    def scenario_pack_truck(self):
        with self.step("pack the truck: the success box shows the archive path"):
            files = self.pack("QH Scania Test", "Pack Truck!")
        with self.step("pack the truck: the archive holds the truck mod tree"):
            dealer, desktop = self.expect_tree(
                files,
                ["def/", "def/vehicle/", "def/vehicle/truck_dealer/", "def/vehicle/truck_dealer/scania/",
                 "def/vehicle/truck_desktop/", "def/vehicle/truck_dealer/scania.sii", "mod_icon.jpg",
                 "manifest.sii", "description.txt"],
                [r"def/vehicle/truck_dealer/scania/[^/]+\.sii", r"def/vehicle/truck_desktop/[^/]+\.sii"])
            vehicle = files[dealer]
            self.expect(vehicle == files[desktop], "the dealer and desktop vehicle files differ")
            self.expect("vehicle: .zel.v01 {" in vehicle, "the vehicle file has no vehicle unit")
            for _, data_path, _ in fake_game.SCANIA_ACCESSORIES:
                self.expect(f'data_path: "{data_path}"' in vehicle, f"{data_path} is not in the mod")
            self.expect(vehicle.count("accessories[]: ") == len(fake_game.SCANIA_ACCESSORIES),
                        "the vehicle file lists another number of accessories")
            self.expect("@@brand_scania@@" in files["def/vehicle/truck_dealer/scania.sii"],
                        "the dealer offer is not for the scania dealer")
        with self.step("pack the truck: a screenshot of the window"):
            self.check_screenshot(os.path.join(self.out, "after-pack.png"))

    def scenario_trailers(self):
        with self.step("switch to trailers: the trailer select lists them, hooked first"):
            self.mode_button(1).click()
            wait_until(self.session, "the trailer options",
                       lambda s: self.options("#vehicle-select")[0][0] == fake_game.HOOKED_TRAILER)
            self.expect_equal(self.options("#vehicle-select"), [
                (fake_game.HOOKED_TRAILER, "KRONE PROFILINER (Driving) | 3 Axles - curtainside"),
                (fake_game.PARKED_TRAILER, "SCHMITZ UNIVERSAL | 2 Axles - dryvan"),
                (fake_game.ROAD_TRAIN, "KOGEL CARGO_DOUBLE | 3 Axles - dryvan")], "trailer options")
            wait_until(self.session, "the hooked trailer's preview",
                       lambda s: visible_text(s, ".truck-info h3").strip() == "krone profiliner")
        with self.step("choose the road train: its preview"):
            self.choose("#vehicle-select", fake_game.ROAD_TRAIN)
            wait_until(self.session, "the road train's preview",
                       lambda s: visible_text(s, ".truck-info h3").strip() == "kogel cargo_double")
            self.expect_equal(visible_text(self.session, ".truck-info p"),
                              f"{len(fake_game.ROAD_TRAIN_ACCESSORIES)} accessories captured",
                              "accessory line")

    def scenario_pack_road_train(self):
        with self.step("pack the road train: the success box shows the archive path"):
            files = self.pack("QH Road Train", "Pack Trailer!")
        with self.step("pack the road train: the archive holds the trailer mod tree and the chain"):
            definition, owned, dealer, desktop = self.expect_tree(
                files,
                ["def/", "def/vehicle/", "def/vehicle/trailer_dealer/", "def/vehicle/trailer_dealer/kogel/",
                 "def/vehicle/trailer_defs/", "def/vehicle/trailer_desktop/", "def/vehicle/trailer_owned/",
                 "def/vehicle/trailer_owned/kogel/", "def/vehicle/trailer_dealer/kogel.sii", "mod_icon.jpg",
                 "manifest.sii", "description.txt"],
                [r"def/vehicle/trailer_defs/[^/]+\.sii", r"def/vehicle/trailer_owned/kogel/[^/]+\.sii",
                 r"def/vehicle/trailer_dealer/kogel/[^/]+\.sii", r"def/vehicle/trailer_desktop/[^/]+\.sii"])
            vehicle = files[owned]
            self.expect(vehicle == files[dealer] == files[desktop], "the trailer vehicle files differ")
            unit_name = re.search(r"trailer_def : (trailer_def\.zel\.h[0-9a-f]{10}) \{", files[definition])
            self.expect(unit_name is not None, "the trailer definition file has no unit")
            self.expect(f"trailer_definition: {unit_name.group(1)}" in vehicle,
                        "the first trailer does not name the mod's trailer definition")
            self.expect("axles: 3" in files[definition], "the trailer definition lost its axles")
            for expected in ("trailer: .zel.v01 {", "slave_trailer: .zel.v02", "trailer: .zel.v02 {",
                             "accessories[]: .zel.s0p00"):
                self.expect(expected in vehicle, f"the road train file lacks {expected!r}")
            for _, data_path, _ in fake_game.ROAD_TRAIN_ACCESSORIES + fake_game.ROAD_TRAIN_SECOND_ACCESSORIES:
                self.expect(f'data_path: "{data_path}"' in vehicle, f"{data_path} is not in the mod")

    def check_screenshot(self, path):
        png = self.session.get_screenshot_as_png()
        with open(path, "wb") as out:
            out.write(png)
        width, height, rows, channels = read_png(png)
        self.expect_equal((width, height), WINDOW_SIZE, f"size of {path}")
        colours = distinct_colours(rows, channels)
        self.expect(colours >= 50, f"{path} looks blank ({colours} colours)")

    def scenario_binary(self):
        with self.step("analyse the encrypted binary save: its trucks are listed"):
            self.choose("#save-select", fake_game.BINARY_SLOT)
            wait_until(self.session, "the fleet to be cleared",
                       lambda s: not elements(s, "#vehicle-select"))
            self.analyse()
            self.wait_for_fleet("the binary save's trucks",
                                lambda s: len(self.options("#vehicle-select")) >= 3)
            shown = [text.strip() for _, text in self.options("#vehicle-select")]
            self.expect_equal(shown, ["MERCEDES ACTROS2014", "MAN TGX", "IVECO STRALIS"], "trucks")
            self.expect_equal([self.mode_button(i).text for i in (0, 1)],
                              ["Truck (3)", "Trailer (0)"], "mode buttons")
        with self.step("analyse the encrypted binary save: the first truck's preview"):
            wait_until(self.session, "the first truck's preview",
                       lambda s: visible_text(s, ".truck-info h3").strip() == "mercedes actros2014")
            self.expect_equal(visible_text(self.session, ".truck-info p"), "34 accessories captured",
                              "accessory line")

    def scenario_broken(self):
        with self.step("a slot whose game.sii is corrupt: the error box"):
            self.choose("#save-select", fake_game.BROKEN_SLOT)
            self.analyse()
            self.expect_status("error", "Error: Error al desencriptar el savegame")
            self.expect(not elements(self.session, "#vehicle-select"), "a fleet is still shown")

    def settings_file(self):
        path = os.path.join(self.data_home, APP_FOLDER, "settings.json")
        with contextlib.suppress(OSError, ValueError), open(path, encoding="utf-8") as source:
            return json.load(source)
        return {}

    def scenario_language(self):
        with self.step("switch the language to pt: the texts change"):
            element(self.session, ".btn-icon[title='Configuración']").click()
            wait_until(self.session, "the settings panel", lambda s: element(s, ".lang-selector"))
            self.session.find_element(By.XPATH, "//div[@class='lang-selector']/button[.='PT']").click()
            wait_until(self.session, "the Portuguese analyse button",
                       lambda s: element(s, ".btn-analyze").text == "Analisar Savegame")
            self.expect_equal(visible_text(self.session, ".settings-header h3").strip(),
                              "Configurações", "settings heading")
            self.expect_equal(visible_text(self.session, ".lang-selector button.active"), "PT",
                              "active language")
        with self.step("type a default author: settings.json keeps it with the language"):
            self.type_into("#default-author", "Autora QH")
            wait_until(self.session, "settings.json with the language and the author",
                       lambda s: self.settings_file().get("language") == "pt"
                       and self.settings_file().get("default_author") == "Autora QH")
            element(self.session, ".btn-close").click()

    def scenario_restart(self):
        with self.step("restart the program: the language and the author come back"):
            self.stop_program()
            self.start_program()
            wait_until(self.session, "the Portuguese analyse button",
                       lambda s: element(s, ".btn-analyze").text == "Analisar Savegame")
            wait_until(self.session, "the save options", lambda s: self.options("#save-select"))
            self.analyse()
            self.wait_for_fleet("the truck preview", lambda s: elements(s, "#mod-author"))
            self.expect_equal(element(self.session, "#mod-author").get_attribute("value"),
                              "Autora QH", "mod author")
            self.expect_equal(visible_text(self.session, ".truck-info p"),
                              f"{len(fake_game.SCANIA_ACCESSORIES)} acessórios capturados",
                              "accessory line")

    def scenario_about(self):
        with self.step("the about dialog shows the version line"):
            element(self.session, ".btn-icon[title='Acerca de']").click()
            wait_until(self.session, "the version line",
                       lambda s: visible_text(s, ".about-modal .version-tag"))
            wait_until(self.session, "the version text",
                       lambda s: visible_text(s, ".about-modal .version-tag") == "Versão 1.60.0 · Quarry")
        with self.step("the about dialog is 90% wide up to 450 px, with 40 px of padding on top"):
            layout = self.session.execute_script("""
                const modal = document.querySelector('.about-modal');
                const style = getComputedStyle(modal);
                const padding = [style.paddingLeft, style.paddingRight];
                return {content: modal.clientWidth - parseFloat(padding[0]) - parseFloat(padding[1]),
                        padding, room: modal.parentElement.clientWidth};""")
            self.expect_equal((round(layout["content"]), layout["padding"]),
                              (round(min(0.9 * layout["room"], 450)), ["40px", "40px"]),
                              "the about dialog's content width and padding")
            element(self.session, ".about-modal .btn-pack").click()
            wait_until(self.session, "the about dialog to close",
                       lambda s: not elements(s, ".modal-overlay"))

    def post_message(self, cmd):
        """Posts {cmd, args: {}} as the page does; the reply as {ok} or {error: text}."""
        return self.session.execute_async_script("""
            const [cmd, done] = arguments;
            window.webkit.messageHandlers.ipc.postMessage({cmd, args: {}}).then(
                (value) => done({ok: value}),
                (reason) => done({error: reason instanceof Error ? reason.message : String(reason)}));""",
            cmd)

    def scenario_command_names(self):
        # The reply text cannot hold a NUL: it shows as the JSON escape.
        for cmd, reply in [
                ("get_settings\0junk", {"error": "Command get_settings\\u0000junk not found"}),
                ("core:app|version\0junk",
                 {"error": "core:app|version\\u0000junk not allowed: not on the allow-list"})]:
            with self.step(f"a name holding a NUL is no other name: {cmd!r}"):
                self.expect_equal(self.post_message(cmd), reply, f"the reply to {cmd!r}")

    def click_new_window_link(self, href):
        """Clicks a target="_blank" link with this href; whether the click was taken and the
        messages posted (caught, the opener never runs)."""
        return self.session.execute_script("""
            const [href] = arguments;
            const ipc = window.webkit.messageHandlers.ipc;
            const original = ipc.postMessage;
            const posted = [];
            ipc.postMessage = (message) => { posted.push(message); return Promise.resolve(null); };
            const link = document.createElement('a');
            link.setAttribute('href', href);
            link.target = '_blank';
            link.textContent = 'link';
            document.body.append(link);
            let taken = null;
            // Registered after the shell's own listener on the window, so it runs after it.
            window.addEventListener('click', (event) => {
                taken = event.defaultPrevented;
                event.preventDefault();
            }, {once: true});
            try {
                link.click();
            } finally {
                link.remove();
                ipc.postMessage = original;
            }
            return {taken, posted};""", href)

    def scenario_link_hand_off(self):
        for href, posted in [
                ("HTTPS://EXAMPLE.org/a", []),
                ("https://EXAMPLE.org/a",
                 [{"cmd": "plugin:opener|open_url", "args": {"url": "https://EXAMPLE.org/a"}}])]:
            with self.step(f"a new-window link to {href!r}: handed over once as written, or not at all"):
                self.expect_equal(self.click_new_window_link(href),
                                  {"taken": bool(posted), "posted": posted}, f"the click on {href!r}")

    # ---- the run

    def report_failure(self, error):
        print(f"FAILED at step: {self.current_step}", flush=True)
        print(f"  {type(error).__name__}: {error}")
        if not isinstance(error, StepFailed):
            traceback.print_exc()
        if self.session is not None:
            print("---- the page showed:")
            print(harness.page_text(self.session))
            print("----")
            with contextlib.suppress(Exception):
                self.session.save_screenshot(os.path.join(self.out, "failure.png"))
        logs = os.path.join(self.out, "logs")
        for name in sorted(os.listdir(logs)):
            with open(os.path.join(logs, name), errors="replace") as log:
                tail = log.read()[-3000:]
            if tail.strip():
                print(f"---- last lines of {name}:\n{tail}")

    def execute(self):
        processes = None
        try:
            self.make_home()
            processes = self.processes = harness.Processes(os.path.join(self.out, "logs"))
            with self.step("start Xvfb"):
                self.env["DISPLAY"] = harness.start_xvfb(processes, self.env)
            for name in self.scenarios:
                if self.session is None and name != "product":
                    with self.step("start WebKitWebDriver"):
                        self.driver = harness.Driver(processes, self.env, self.program, APP_NAME)
                    self.start_program()
                getattr(self, f"scenario_{name}")()
            print(f"PASSED: {', '.join(self.scenarios)}")
            return 0
        except BaseException as error:  # also the watchdog's alarm and Ctrl-C
            self.report_failure(error)
            return 1
        finally:
            self.stop_program()
            if processes is not None:
                processes.stop_all()


class WatchdogExpired(Exception):
    pass


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True, help="the program built with the automation hook")
    parser.add_argument("--product", required=True, help="the program as shipped, which must refuse")
    parser.add_argument("--fixtures", required=True, help="the folder of the real save files")
    parser.add_argument("--out", required=True, help="a folder for the run's home, logs and screenshots")
    parser.add_argument("--scenarios", default=",".join(SCENARIOS),
                        type=lambda text: [name for name in text.split(",") if name])
    arguments = parser.parse_args()
    unknown = [name for name in arguments.scenarios if name not in SCENARIOS]
    if unknown:
        parser.error(f"unknown scenarios {unknown}; known: {SCENARIOS}")

    def expire(*_):
        raise WatchdogExpired(f"the whole run took longer than {WHOLE_RUN_SECONDS} s")

    signal.signal(signal.SIGALRM, expire)
    signal.signal(signal.SIGTERM, expire)  # ctest's own timeout: still end what was started
    signal.alarm(WHOLE_RUN_SECONDS)
    return Run(arguments).execute()


if __name__ == "__main__":
    sys.exit(main())
