// A stand-in for the native side of the bridge: it answers the page's messages from a
// small in-memory game and records every message the page sent.

const clone = (value) => (value === undefined ? undefined : structuredClone(value));

export function sampleGame() {
  return {
    settings: {
      ats_path: null,
      ets2_path: null,
      language: null,
      default_author: null,
      engine_version: 2,
    },
    // Profiles by game and custom folder ("" for the automatic folder).
    profiles: {
      'ETS2|': [
        { id: 'p1', name: 'Ana', time: '2026-12-01 10:00' },
        { id: 'p2', name: 'Bruno', time: '2026-11-01 09:00' },
      ],
      'ATS|': [{ id: 'a1', name: 'Cody', time: '2026-10-01 08:00' }],
    },
    saves: {
      p1: [
        { id: 'autosave', name: 'Autosave', time: '2026-12-01 10:00' },
        { id: '1', name: 'Depot', time: '2026-11-30 18:30' },
      ],
      p2: [{ id: 'quicksave', name: 'Quicksave', time: '2026-11-01 09:00' }],
      a1: [{ id: 'autosave', name: 'Autosave', time: '2026-10-01 08:00' }],
    },
    // Fleets by profile and save.
    fleets: {
      'p1/autosave': {
        trucks: [
          truck('truck.1', 'SCANIA', 'S', true),
          truck('truck.2', 'VOLVO', 'FH', false),
        ],
        trailers: [
          trailer('trailer.1', 'KRONE', 'PROFI LINER', true, 3, 'curtainside'),
          trailer('trailer.2', 'SCHMITZ', 'CARGOBULL', false, 2, 'reefer'),
        ],
        logs: ['Escaneando flota completa v1.60+...'],
      },
      'p1/1': {
        trucks: [truck('truck.9', 'DAF', 'XF', true)],
        trailers: [],
        logs: [],
      },
      'p2/quicksave': { trucks: [], trailers: [], logs: [] },
      'a1/autosave': {
        trucks: [],
        trailers: [trailer('trailer.7', 'GREAT DANE', 'FREEDOM', false, 2, 'flatbed')],
        logs: [],
      },
    },
    previews: {
      'truck.1': preview('SCANIA', 'S', 3),
      'truck.2': preview('VOLVO', 'FH', 1),
      'truck.9': preview('DAF', 'XF', 5),
      'trailer.1': preview('KRONE', 'PROFI LINER', 2),
      'trailer.2': preview('SCHMITZ', 'CARGOBULL', 4),
      'trailer.7': preview('GREAT DANE', 'FREEDOM', 0),
    },
    version: '1.60.0',
    // Answers of the folder dialog, one per opening; null is a cancel.
    folderChoices: [],
    // Command name -> error text the command fails with.
    failures: {},
  };
}

function truck(id, brand, model, assigned) {
  return { id, brand, model, license_plate: '---', is_assigned: assigned };
}

function trailer(id, brand, model, assigned, axles, bodyType) {
  return { id, brand, model, license_plate: '---', is_assigned: assigned, axles, body_type: bodyType };
}

function preview(brand, model, accessoryCount) {
  const accessories = Array.from({ length: accessoryCount }, (_, index) => ({
    unit_type: 'vehicle_accessory',
    category: '',
    data_path: `/def/vehicle/part_${index}.sii`,
    raw_attributes: [],
  }));
  return { brand, model, accessories, logs: [], trailer_definition_block: '', slave_trailers: [] };
}

export function installFakeNative(game = sampleGame()) {
  const calls = [];
  const held = new Map(); // command -> pending replies, in call order

  const answer = (cmd, args) => {
    if (Object.hasOwn(game.failures, cmd)) throw game.failures[cmd];
    const folder = args.customPath ?? '';
    switch (cmd) {
      case 'get_settings':
        return clone(game.settings);
      case 'save_settings':
        game.settings = clone(args.settings);
        return null;
      case 'get_profiles':
        return clone(game.profiles[`${args.game}|${folder}`] ?? []);
      case 'get_saves':
        return clone(game.saves[args.profileId] ?? []);
      case 'get_fleet': {
        const fleet = game.fleets[`${args.profileId}/${args.saveId}`];
        if (!fleet) throw 'No se pudo leer el guardado';
        return clone(fleet);
      }
      case 'get_truck_preview':
        return clone(game.previews[args.truckId]);
      case 'get_trailer_preview':
        return clone(game.previews[args.trailerId]);
      case 'pack_truck':
      case 'pack_trailer':
        return {
          success: true,
          message: '',
          logs: [],
          accessories_count: 0,
          output_path: `/mods/${args.modName}.scs`,
        };
      case 'plugin:dialog|open':
        return game.folderChoices.length > 0 ? game.folderChoices.shift() : null;
      case 'core:app|version':
        return game.version;
      default:
        throw `Command ${cmd} not found`;
    }
  };

  const postMessage = ({ cmd, args }) => {
    calls.push({ cmd, args: clone(args) });
    if (held.has(cmd)) {
      return new Promise((resolve, reject) => {
        held.get(cmd).push(() => {
          try {
            resolve(answer(cmd, args));
          } catch (error) {
            reject(error);
          }
        });
      });
    }
    try {
      return Promise.resolve(answer(cmd, args));
    } catch (error) {
      return Promise.reject(error);
    }
  };

  window.webkit = { messageHandlers: { ipc: { postMessage } } };

  return {
    game,
    calls,
    callsOf: (cmd) => calls.filter((call) => call.cmd === cmd),
    commands: () => calls.map((call) => call.cmd),
    // Later calls of `cmd` wait until they are released.
    hold(cmd) {
      held.set(cmd, []);
    },
    // Answers the oldest waiting call of `cmd`.
    releaseOldest(cmd) {
      const next = held.get(cmd).shift();
      next();
    },
    pendingCount: (cmd) => held.get(cmd)?.length ?? 0,
  };
}
