"""The fake game folder of the end-to-end run.

"Euro Truck Simulator 2/profiles/<hex name>/save/<slot>/" with three slots: a text save
written here, the real encrypted binary save of the carried real saves, and a slot whose
"game.sii" is cut short.
"""

import os
import shutil
import time

PROFILE_NAME = "João Estrada"
PROFILE_ID = PROFILE_NAME.encode("utf-8").hex().upper()

TEXT_SLOT = "1"
TEXT_SLOT_NAME = "Viagem de teste"
BINARY_SLOT = "2"
BINARY_SLOT_NAME = "Mastodonte"  # the name inside the fixture's encrypted info.sii
BROKEN_SLOT = "3"
BROKEN_SLOT_NAME = "Partida rota"

# The text save: the truck the player drives, a second truck, the trailer hooked to the
# driven truck, a parked trailer and a road train of two trailers.
DRIVEN_TRUCK = "_nameless.2b0.2001"
OTHER_TRUCK = "_nameless.2b0.2002"
HOOKED_TRAILER = "_nameless.2b0.3001"
PARKED_TRAILER = "_nameless.2b0.3002"
ROAD_TRAIN = "_nameless.2b0.3004"
ROAD_TRAIN_SECOND = "_nameless.2b0.3005"

SCANIA_ACCESSORIES = [
    ("vehicle_accessory", "/def/vehicle/truck/scania.r_2016/data.sii", ["refund: 21000"]),
    ("vehicle_addon_accessory", "/def/vehicle/truck/scania.r_2016/accessory/roof_bar.sii",
     ["slot_name: 1", "slot_name[0]: roof_bar"]),
    ("vehicle_paint_job_accessory", "/def/vehicle/truck/scania.r_2016/paint_job/default.sii",
     ["mask_r_color: (1, 0, 0)", "base_color: (&3f000000, 0, 0)", "flake_color: (0, 0, 1)"]),
    ("vehicle_wheel_accessory", "/def/vehicle/t_wheel/polished.sii", ["offset: 0"]),
]
DAF_ACCESSORIES = [
    ("vehicle_accessory", "/def/vehicle/truck/daf.xf_euro6/data.sii", ["refund: 18000"]),
    ("vehicle_addon_accessory", "/def/vehicle/truck/daf.xf_euro6/accessory/horn.sii", []),
]
KRONE_ACCESSORIES = [
    ("vehicle_accessory", "/def/vehicle/trailer_owned/krone.profiliner/data.sii", []),
    ("vehicle_paint_job_accessory", "/def/vehicle/trailer_owned/krone.profiliner/paint_job/blue.sii",
     ["mask_r_color: (0, 0, 1)"]),
]
SCHMITZ_ACCESSORIES = [
    ("vehicle_accessory", "/def/vehicle/trailer_owned/schmitz.universal/data.sii", []),
]
ROAD_TRAIN_ACCESSORIES = [
    ("vehicle_accessory", "/def/vehicle/trailer_owned/kogel.cargo_double/front.sii", []),
    ("vehicle_addon_accessory", "/def/vehicle/trailer_owned/kogel.cargo_double/lights.sii",
     ["slot_name: 0"]),
]
ROAD_TRAIN_SECOND_ACCESSORIES = [
    ("vehicle_accessory", "/def/vehicle/trailer_owned/kogel.cargo_double/rear.sii", []),
]


class SaveText:
    """SII text as the game writes it: units of one value line each, arrays counted."""

    def __init__(self):
        self.lines = ["SiiNunit", "{"]
        self.next_accessory = 0x5000

    def unit(self, unit_class, name, values):
        self.lines.append(f"{unit_class} : {name} {{")
        for key, value in values:
            if isinstance(value, list):
                self.lines.append(f" {key}: {len(value)}")
                self.lines.extend(f" {key}[{index}]: {item}" for index, item in enumerate(value))
            else:
                self.lines.append(f" {key}: {value}")
        self.lines.extend(["}", ""])

    def accessories(self, accessories):
        """Writes the accessory units and gives their ids."""
        ids = []
        for unit_class, data_path, attributes in accessories:
            name = f"_nameless.2b0.{self.next_accessory:04x}"
            self.next_accessory += 1
            values = [("data_path", f'"{data_path}"')]
            values += [tuple(attribute.split(": ", 1)) for attribute in attributes]
            self.unit(unit_class, name, values)
            ids.append(name)
        return ids

    def vehicle(self, name, plate, accessories, odometer):
        ids = self.accessories(accessories)
        self.unit("vehicle", name, [
            ("engine_wear", 0),
            ("license_plate", f'"{plate}"'),
            ("accessories", ids),
            ("odometer", odometer),
        ])

    def trailer(self, name, definition, plate, accessories, slave="null"):
        ids = self.accessories(accessories)
        self.unit("trailer", name, [
            ("trailer_definition", definition),
            ("oversize", "false"),
            ("cargo_mass", 0),
            ("slave_trailer", slave),
            ("license_plate", f'"{plate}"'),
            ("accessories", ids),
        ])

    def trailer_def(self, name, source, axles, body_type):
        self.unit("trailer_def", name, [
            ("trailer", source),
            ("gross_trailer_weight_limit", 40000),
            ("axles", axles),
            ("volume", 90),
            ("body_type", body_type),
            ("length", "&414e6666"),
            ("source_name", "null"),
        ])

    def text(self):
        return "\n".join(self.lines + ["}"]) + "\n"


def text_save():
    save = SaveText()
    save.unit("economy", "_nameless.2b0.1000", [
        ("bank", "_nameless.2b0.1001"),
        ("player", "_nameless.2b0.1002"),
        ("game_time", 4242),
    ])
    save.unit("player", "_nameless.2b0.1002", [
        ("hq_city", "porto"),
        ("trailers", [HOOKED_TRAILER, PARKED_TRAILER, ROAD_TRAIN]),
        ("trailer_utilization_logs", []),
        ("assigned_truck", DRIVEN_TRUCK),
        ("trucks", [OTHER_TRUCK, DRIVEN_TRUCK]),
        ("truck_profit_logs", []),
    ])
    save.unit("player_vehicles", "_nameless.2b0.1100", [
        ("vehicle", DRIVEN_TRUCK),
        ("trailer", HOOKED_TRAILER),
        ("stored_trailer_attached", "true"),
    ])
    save.vehicle(OTHER_TRUCK, "AB 12 CD|portugal", DAF_ACCESSORIES, 98765)
    save.vehicle(DRIVEN_TRUCK, "<offset hshift=5>QH 2026|portugal", SCANIA_ACCESSORIES, 12345)
    save.trailer_def("_nameless.2b0.4001", "trailer.krone_profiliner", 3, "curtainside")
    save.trailer_def("_nameless.2b0.4002", "trailer.schmitz_universal", 2, "dryvan")
    save.trailer_def("_nameless.2b0.4004", "trailer.kogel_double_a", 3, "dryvan")
    save.trailer_def("_nameless.2b0.4005", "trailer.kogel_double_b", 2, "dryvan")
    save.trailer(HOOKED_TRAILER, "_nameless.2b0.4001", "QH T01|portugal", KRONE_ACCESSORIES)
    save.trailer(PARKED_TRAILER, "_nameless.2b0.4002", "QH T02|portugal", SCHMITZ_ACCESSORIES)
    save.trailer(ROAD_TRAIN, "_nameless.2b0.4004", "QH T04|portugal", ROAD_TRAIN_ACCESSORIES,
                 slave=ROAD_TRAIN_SECOND)
    save.trailer(ROAD_TRAIN_SECOND, "_nameless.2b0.4005", "QH T05|portugal",
                 ROAD_TRAIN_SECOND_ACCESSORIES)
    return save.text()


def info_text(slot_name):
    return "\n".join([
        "SiiNunit", "{", "save_container : _nameless.2b0.9000 {", f' name: "{slot_name}"',
        " time: 4242", " version: 68", "}", "", "}"]) + "\n"


def build_game_folder(data_home, fixtures_dir):
    """Writes the game folder below data_home and gives its path and each slot's time."""
    game = os.path.join(data_home, "Euro Truck Simulator 2")
    saves = os.path.join(game, "profiles", PROFILE_ID, "save")
    binary_fixture = os.path.join(fixtures_dir, "ets2-2018-v2")

    def slot(name):
        folder = os.path.join(saves, name)
        os.makedirs(folder)
        return folder

    folder = slot(TEXT_SLOT)
    with open(os.path.join(folder, "game.sii"), "w", encoding="utf-8") as out:
        out.write(text_save())
    with open(os.path.join(folder, "info.sii"), "w", encoding="utf-8") as out:
        out.write(info_text(TEXT_SLOT_NAME))

    folder = slot(BINARY_SLOT)
    for file_name in ("game.sii", "info.sii"):
        shutil.copyfile(os.path.join(binary_fixture, file_name), os.path.join(folder, file_name))

    folder = slot(BROKEN_SLOT)
    with open(os.path.join(binary_fixture, "game.sii"), "rb") as source:
        cut_short = source.read(4096)
    with open(os.path.join(folder, "game.sii"), "wb") as out:
        out.write(cut_short)
    with open(os.path.join(folder, "info.sii"), "w", encoding="utf-8") as out:
        out.write(info_text(BROKEN_SLOT_NAME))

    # Newest first in the save list: the text slot is selected at start.
    now = int(time.time()) // 60 * 60
    slot_times = {TEXT_SLOT: now - 60, BINARY_SLOT: now - 3600, BROKEN_SLOT: now - 7200}
    for name, when in slot_times.items():
        os.utime(os.path.join(saves, name), (when, when))
    return game, slot_times


def shown_time(when):
    return time.strftime("%Y-%m-%d %H:%M", time.localtime(when))
