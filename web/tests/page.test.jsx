import React from 'react';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AppRoot } from '../src/AppRoot.jsx';
import { AppProvider, useApp } from '../src/AppProvider.jsx';
import { sampleGame, installFakeNative } from './fakeNative.js';

let consoleError;
beforeEach(() => {
  consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  consoleError.mockRestore();
  delete window.webkit;
});

// Lets every answered call and the renders and reactions it causes run to the end.
async function settle() {
  for (let round = 0; round < 8; round += 1) {
    await act(async () => {
      await new Promise((resolve) => setTimeout(resolve, 0));
    });
  }
}

async function startPage(game = sampleGame()) {
  const native = installFakeNative(game);
  render(<AppRoot />);
  await settle();
  return native;
}

async function click(element) {
  fireEvent.click(element);
  await settle();
}

async function choose(select, value) {
  fireEvent.change(select, { target: { value } });
  await settle();
}

async function type(input, value) {
  fireEvent.change(input, { target: { value } });
  await settle();
}

const button = (name) => screen.getByRole('button', { name });
const optionTexts = (select) => within(select).queryAllByRole('option').map((option) => option.textContent);
const statusBox = () => document.querySelector('.status-msg');

describe('start-up', () => {
  it('reads the settings, then lists profiles and saves and selects the first of each', async () => {
    const game = sampleGame();
    game.settings.ets2_path = '/games/ets2';
    game.settings.language = 'en';
    game.profiles['ETS2|/games/ets2'] = [{ id: 'c1', name: 'Custom', time: '' }];
    game.saves.c1 = [{ id: '3', name: 'Garage', time: '2026-12-02 07:15' }];
    const native = await startPage(game);

    expect(native.commands().filter((cmd) => cmd.startsWith('get_'))).toEqual([
      'get_settings',
      'get_profiles',
      'get_saves',
    ]);
    expect(native.callsOf('get_profiles')[0].args).toEqual({ game: 'ETS2', customPath: '/games/ets2' });
    expect(Object.keys(native.callsOf('get_saves')[0].args)).toEqual(['game', 'profileId', 'customPath']);
    expect(native.callsOf('get_saves')[0].args).toEqual({
      game: 'ETS2',
      profileId: 'c1',
      customPath: '/games/ets2',
    });
    expect(screen.getByLabelText('Profile')).toHaveProperty('value', 'c1');
    expect(optionTexts(screen.getByLabelText('Savegame'))).toEqual(['Garage (2026-12-02 07:15)']);
    expect(button('Analyze Savegame')).toHaveProperty('disabled', false);
    expect(screen.getByText('No truck found in this savegame.')).toBeTruthy();
    expect(statusBox()).toBeNull();
    expect(native.callsOf('core:app|version')).toHaveLength(1);
    expect(screen.getByText('MARLOWGATE')).toBeTruthy();
  });

  it('switches to a saved language other than English and reloads the chain for it', async () => {
    const game = sampleGame();
    game.settings.language = 'es';
    game.settings.default_author = 'Lucía';
    const native = await startPage(game);

    expect(native.callsOf('get_settings')).toHaveLength(2);
    expect(native.callsOf('get_profiles')).toHaveLength(2);
    expect(native.callsOf('get_saves')).toHaveLength(1); // the same first profile both times
    expect(button('Analizar Savegame')).toBeTruthy();
    expect(screen.getByText('No se encontró ningún camión en este guardado.')).toBeTruthy();

    await click(button('Analizar Savegame'));
    expect(screen.getByLabelText('Autor')).toHaveProperty('value', 'Lucía');
  });

  it.each([
    ['null', null, 'Analyze Savegame'],
    ['empty', '', 'Analyze Savegame'],
    ['without a table', 'xx', 'analyze_btn'],
  ])('a saved language that is %s', async (_, language, analyzeText) => {
    const game = sampleGame();
    game.settings.language = language;
    await startPage(game);
    expect(button(analyzeText)).toBeTruthy();
  });

  it('still lists the profiles when the settings cannot be read', async () => {
    const game = sampleGame();
    game.failures.get_settings = 'sin acceso';
    const native = await startPage(game);
    expect(native.callsOf('get_profiles')[0].args).toEqual({ game: 'ETS2', customPath: null });
    expect(screen.getByLabelText('Profile')).toHaveProperty('value', 'p1');
    expect(consoleError).toHaveBeenCalled();
  });

  it('with no save the analyse button stays disabled', async () => {
    const game = sampleGame();
    game.profiles['ETS2|'] = [{ id: 'lonely', name: 'Lonely', time: '' }];
    await startPage(game);
    expect(button('Analyze Savegame')).toHaveProperty('disabled', true);
  });
});

describe('profiles and saves', () => {
  it('an empty profile list for the other game keeps the save list and its selection', async () => {
    const game = sampleGame();
    game.profiles['ATS|'] = [];
    const native = await startPage(game);
    await click(button('ATS'));

    expect(native.callsOf('get_profiles').at(-1).args).toEqual({ game: 'ATS', customPath: null });
    expect(optionTexts(screen.getByLabelText('Profile'))).toEqual([]);
    expect(screen.getByLabelText('Savegame')).toHaveProperty('value', 'autosave');
    expect(native.callsOf('get_saves')).toHaveLength(1);
  });

  it('a failed profile listing empties only the profile list', async () => {
    const game = sampleGame();
    const native = await startPage(game);
    game.failures.get_profiles = 'carpeta no encontrada';
    await click(button('ATS'));

    expect(optionTexts(screen.getByLabelText('Profile'))).toEqual([]);
    expect(optionTexts(screen.getByLabelText('Savegame'))).toHaveLength(2);
    expect(native.callsOf('get_saves')).toHaveLength(1);
  });

  it('choosing another profile lists its saves; a game change selects the first profile again', async () => {
    const native = await startPage();
    await choose(screen.getByLabelText('Profile'), 'p2');
    expect(native.callsOf('get_saves').at(-1).args.profileId).toBe('p2');
    expect(screen.getByLabelText('Savegame')).toHaveProperty('value', 'quicksave');

    await click(button('ATS'));
    await click(button('ETS 2'));
    expect(screen.getByLabelText('Profile')).toHaveProperty('value', 'p1');
    expect(screen.getByLabelText('Savegame')).toHaveProperty('value', 'autosave');
  });

  it('a new save list whose first id is the selected one keeps the fleet and the preview', async () => {
    const native = await startPage();
    await click(button('Analyze Savegame'));
    await click(button('ATS')); // profile a1, whose first save is also "autosave"
    expect(native.callsOf('get_saves').at(-1).args.profileId).toBe('a1');
    expect(screen.getByLabelText('Fleet')).toHaveProperty('value', 'truck.1');
    expect(screen.getByRole('heading', { name: 'SCANIA S' })).toBeTruthy();
  });

  it('a failed save listing keeps the previous saves', async () => {
    const game = sampleGame();
    await startPage(game);
    game.failures.get_saves = 'sin guardados';
    await choose(screen.getByLabelText('Profile'), 'p2');
    expect(screen.getByLabelText('Savegame')).toHaveProperty('value', 'autosave');
    expect(optionTexts(screen.getByLabelText('Savegame'))).toHaveLength(2);
  });
});

describe('analysis and previews', () => {
  it('fills the fleet, previews the first truck and then the first trailer', async () => {
    const native = await startPage();
    await click(button('Analyze Savegame'));

    expect(native.callsOf('get_fleet')[0].args).toEqual({
      game: 'ETS2',
      profileId: 'p1',
      saveId: 'autosave',
      customPath: null,
    });
    expect(Object.keys(native.callsOf('get_fleet')[0].args)).toEqual([
      'game',
      'profileId',
      'saveId',
      'customPath',
    ]);
    const vehicles = screen.getByLabelText('Fleet');
    expect(optionTexts(vehicles)).toEqual(['SCANIA S (Driving)', 'VOLVO FH ']);
    const truckPreview = native.callsOf('get_truck_preview');
    expect(truckPreview).toHaveLength(1);
    expect(Object.entries(truckPreview[0].args)).toEqual([
      ['game', 'ETS2'],
      ['profileId', 'p1'],
      ['saveId', 'autosave'],
      ['truckId', 'truck.1'],
      ['customPath', null],
      ['engineVersion', 2],
    ]);
    expect(screen.getByRole('heading', { name: 'SCANIA S' })).toBeTruthy();
    expect(screen.getByText('3 accessories captured')).toBeTruthy();
    expect(screen.getByLabelText('Mod Name')).toHaveProperty('value', 'SCANIA S');
    expect(screen.getByLabelText('Author')).toHaveProperty('value', 'MARLOWGATE');

    await click(button('Trailer (2)'));
    expect(Object.entries(native.callsOf('get_trailer_preview')[0].args)).toEqual([
      ['game', 'ETS2'],
      ['profileId', 'p1'],
      ['saveId', 'autosave'],
      ['trailerId', 'trailer.1'],
      ['customPath', null],
    ]);
    expect(optionTexts(screen.getByLabelText('Fleet'))).toEqual([
      'KRONE PROFI LINER (Driving) | 3 Axles - curtainside',
      'SCHMITZ CARGOBULL | 2 Axles - reefer',
    ]);
    expect(screen.getByLabelText('Mod Name')).toHaveProperty('value', 'KRONE PROFI LINER');
    expect(button('Pack Trailer!')).toBeTruthy();

    // Same save, same first vehicles, same mode: no new preview.
    await click(button('Analyze Savegame'));
    expect(native.callsOf('get_trailer_preview')).toHaveLength(1);
    expect(native.callsOf('get_truck_preview')).toHaveLength(1);
  });

  it('a typed mod name is replaced by the next preview', async () => {
    await startPage();
    await click(button('Analyze Savegame'));
    await type(screen.getByLabelText('Mod Name'), 'Mine');
    await choose(screen.getByLabelText('Fleet'), 'truck.2');
    expect(screen.getByLabelText('Mod Name')).toHaveProperty('value', 'VOLVO FH');
  });

  it('an analysis that finds nothing shows the no-truck error, in trailer mode too, and keeps an earlier preview', async () => {
    const game = sampleGame();
    await startPage(game);
    await click(button('Analyze Savegame'));
    await click(button('Trailer (2)'));

    game.fleets['p1/autosave'] = { trucks: [], trailers: [], logs: [] };
    await click(button('Analyze Savegame'));
    expect(screen.queryByLabelText('Fleet')).toBeNull();
    expect(screen.getByRole('heading', { name: 'KRONE PROFI LINER' })).toBeTruthy();
    expect(statusBox().className).toBe('status-msg error');
    expect(statusBox().textContent).toBe('No truck found in this savegame.');

    await choose(screen.getByLabelText('Profile'), 'p2');
    await click(button('Analyze Savegame'));
    expect(screen.getByText('No trailer found in this savegame.')).toBeTruthy();
    expect(statusBox().textContent).toBe('No truck found in this savegame.');
  });

  it('trailer mode falls back to trucks when the save has no trailer', async () => {
    const native = await startPage();
    await click(button('Analyze Savegame'));
    await click(button('Trailer (2)'));
    await choose(screen.getByLabelText('Savegame'), '1');
    await click(button('Analyze Savegame'));

    expect(button('Truck (1)').className).toBe('active');
    expect(native.callsOf('get_truck_preview').at(-1).args.truckId).toBe('truck.9');
    expect(screen.getByRole('heading', { name: 'DAF XF' })).toBeTruthy();

    await click(button('Trailer (0)'));
    expect(screen.queryByLabelText('Fleet')).toBeNull();
    expect(screen.getByText('No trailer found in this savegame.')).toBeTruthy();
  });

  it('truck mode stays with trailers but no trucks and shows no vehicle select', async () => {
    await startPage();
    await click(button('ATS'));
    await click(button('Analyze Savegame'));
    expect(button('Truck (0)').className).toBe('active');
    expect(screen.queryByLabelText('Fleet')).toBeNull();
    expect(screen.getByText('No truck found in this savegame.')).toBeTruthy();
  });

  it('a failed analysis shows the native error and hides the fleet, keeping the preview', async () => {
    const game = sampleGame();
    await startPage(game);
    await click(button('Analyze Savegame'));
    game.failures.get_fleet = 'No se pudo descifrar el guardado';
    await click(button('Analyze Savegame'));

    expect(statusBox().textContent).toBe('Error: No se pudo descifrar el guardado');
    expect(screen.queryByLabelText('Fleet')).toBeNull();
    expect(screen.getByRole('heading', { name: 'SCANIA S' })).toBeTruthy();
  });

  it('a new save selection empties the fleet and the preview but keeps the status', async () => {
    const game = sampleGame();
    game.failures.pack_truck = 'disco lleno';
    await startPage(game);
    await click(button('Analyze Savegame'));
    await click(button('Pack Truck!'));
    await choose(screen.getByLabelText('Savegame'), '1');

    expect(screen.queryByLabelText('Fleet')).toBeNull();
    expect(screen.getByText('No truck found in this savegame.')).toBeTruthy();
    expect(statusBox().textContent).toBe('Error: disco lleno');
  });

  it('overlapping previews share one loading flag; each reply replaces the preview', async () => {
    const native = await startPage();
    native.hold('get_truck_preview');
    native.hold('get_trailer_preview');
    await click(button('Analyze Savegame'));
    expect(screen.getByText('Analyzing truck DNA...')).toBeTruthy();
    native.releaseOldest('get_truck_preview');
    await settle();
    expect(screen.getByRole('heading', { name: 'SCANIA S' })).toBeTruthy();

    await choose(screen.getByLabelText('Fleet'), 'truck.2');
    await click(button('Trailer (2)'));
    expect(native.pendingCount('get_truck_preview')).toBe(1);
    expect(native.pendingCount('get_trailer_preview')).toBe(1);
    // The old preview stays while the new ones load, with the pack button blocked.
    expect(screen.getByRole('heading', { name: 'SCANIA S' })).toBeTruthy();
    expect(button('Packing...')).toHaveProperty('disabled', true);

    native.releaseOldest('get_trailer_preview');
    await settle();
    // The truck preview is still out, yet the first reply cleared the shared flag.
    expect(screen.getByRole('heading', { name: 'KRONE PROFI LINER' })).toBeTruthy();
    expect(button('Pack Trailer!')).toHaveProperty('disabled', false);

    // The late truck reply is applied as it arrives.
    native.releaseOldest('get_truck_preview');
    await settle();
    expect(screen.getByRole('heading', { name: 'VOLVO FH' })).toBeTruthy();
    expect(screen.getByLabelText('Mod Name')).toHaveProperty('value', 'VOLVO FH');
  });

  it('a failed preview shows the empty view', async () => {
    const game = sampleGame();
    game.failures.get_truck_preview = 'Camión no encontrado';
    await startPage(game);
    await click(button('Analyze Savegame'));
    expect(screen.getByText('No truck found in this savegame.')).toBeTruthy();
    expect(statusBox()).toBeNull();
  });
});

describe('packing', () => {
  it('packs the selected truck and shows the archive path on its own line', async () => {
    const native = await startPage();
    await click(button('Analyze Savegame'));
    await type(screen.getByLabelText('Author'), '  Rita  ');
    await click(button('Pack Truck!'));

    expect(Object.entries(native.callsOf('pack_truck')[0].args)).toEqual([
      ['game', 'ETS2'],
      ['profileId', 'p1'],
      ['saveId', 'autosave'],
      ['truckId', 'truck.1'],
      ['modName', 'SCANIA S'],
      ['author', 'Rita'],
      ['customPath', null],
      ['language', 'en'],
      ['engineVersion', 2],
    ]);
    expect(statusBox().className).toBe('status-msg success');
    expect(statusBox().querySelector('p').textContent).toBe(
      'Mod created successfully!\n/mods/SCANIA S.scs',
    );
    expect(screen.getByRole('heading', { name: 'SCANIA S' })).toBeTruthy();

    // The message was made in English and stays so.
    await click(screen.getByTitle('Configuración'));
    await click(button('ES'));
    expect(statusBox().querySelector('p').textContent).toBe(
      'Mod created successfully!\n/mods/SCANIA S.scs',
    );
  });

  it.each([[''], ['   ']])('an author of %j is sent as MARLOWGATE, an empty mod name as is', async (typed) => {
    const native = await startPage();
    await click(button('Analyze Savegame'));
    await type(screen.getByLabelText('Author'), typed);
    await type(screen.getByLabelText('Mod Name'), '');
    await click(button('Pack Truck!'));
    expect(native.callsOf('pack_truck')[0].args.author).toBe('MARLOWGATE');
    expect(native.callsOf('pack_truck')[0].args.modName).toBe('');
  });

  it('packs the selected trailer with its own arguments, and shows a failure', async () => {
    const game = sampleGame();
    game.settings.language = 'pt';
    const native = await startPage(game);
    await click(button('Analisar Savegame'));
    await click(button('Trailer (2)'));
    await choose(screen.getByLabelText('Frota'), 'trailer.2');
    await click(button('Embalar Trailer!'));

    expect(Object.entries(native.callsOf('pack_trailer')[0].args)).toEqual([
      ['game', 'ETS2'],
      ['profileId', 'p1'],
      ['saveId', 'autosave'],
      ['trailerId', 'trailer.2'],
      ['modName', 'SCHMITZ CARGOBULL'],
      ['author', 'MARLOWGATE'],
      ['customPath', null],
      ['language', 'pt'],
    ]);
    expect(statusBox().textContent).toBe('Mod creado com sucesso!\n/mods/SCHMITZ CARGOBULL.scs');

    game.failures.pack_trailer = 'El nombre del mod no es válido';
    await click(button('Embalar Trailer!'));
    expect(statusBox().className).toBe('status-msg error');
    expect(statusBox().textContent).toBe('Error: El nombre del mod no es válido');
    expect(screen.getByRole('heading', { name: 'SCHMITZ CARGOBULL' })).toBeTruthy();
  });

  it('blocks the pack button while packing', async () => {
    const native = await startPage();
    await click(button('Analyze Savegame'));
    native.hold('pack_truck');
    await click(button('Pack Truck!'));
    expect(button('Packing...')).toHaveProperty('disabled', true);
    native.releaseOldest('pack_truck');
    await settle();
    expect(button('Pack Truck!')).toHaveProperty('disabled', false);
  });
});

describe('settings panel', () => {
  it('opens and closes with the gear and its close button, over the cards only', async () => {
    await startPage();
    await click(screen.getByTitle('Configuración'));
    expect(screen.getByRole('heading', { name: 'Settings' })).toBeTruthy();
    await click(screen.getByTitle('Configuración'));
    expect(screen.queryByRole('heading', { name: 'Settings' })).toBeNull();
    await click(screen.getByTitle('Configuración'));
    await click(document.querySelector('.btn-close'));
    expect(screen.queryByRole('heading', { name: 'Settings' })).toBeNull();
  });

  it('a folder chosen for the current game is saved whole and lists its profiles at once', async () => {
    const game = sampleGame();
    game.profiles['ETS2|/games/ets2'] = [{ id: 'c1', name: 'Custom', time: '' }];
    game.saves.c1 = [];
    game.folderChoices = ['/games/ets2', '/games/ats', null];
    const native = await startPage(game);
    await click(screen.getByTitle('Configuración'));
    expect(screen.getByLabelText('ETS 2 Path')).toHaveProperty('value', 'Auto-detection active');
    expect(screen.getByLabelText('ATS Path')).toHaveProperty('value', 'Auto-detection active');

    const [ets2Change, atsChange] = screen.getAllByRole('button', { name: 'Change' });
    await click(ets2Change);
    expect(native.callsOf('plugin:dialog|open')[0].args).toEqual({
      options: { directory: true, multiple: false },
    });
    expect(native.callsOf('save_settings')[0].args).toEqual({
      settings: {
        ats_path: null,
        ets2_path: '/games/ets2',
        language: null,
        default_author: null,
        engine_version: 2,
      },
    });
    expect(native.callsOf('get_profiles').at(-1).args).toEqual({
      game: 'ETS2',
      customPath: '/games/ets2',
    });
    expect(screen.getByLabelText('ETS 2 Path')).toHaveProperty('value', '/games/ets2');
    expect(screen.getByLabelText('Profile')).toHaveProperty('value', 'c1');

    // The other game's folder: saved, and the current game's list asked again unchanged.
    await click(atsChange);
    expect(game.settings.ats_path).toBe('/games/ats');
    expect(native.callsOf('get_profiles').at(-1).args).toEqual({
      game: 'ETS2',
      customPath: '/games/ets2',
    });

    const callsBefore = native.calls.length;
    await click(ets2Change); // cancelled
    expect(native.calls.slice(callsBefore).map((call) => call.cmd)).toEqual(['plugin:dialog|open']);
  });

  it('a folder that cannot be saved stays on screen but lists nothing again', async () => {
    const game = sampleGame();
    game.folderChoices = ['/games/ets2'];
    game.failures.save_settings = 'Permission denied (os error 13)';
    const native = await startPage(game);
    await click(screen.getByTitle('Configuración'));
    await click(screen.getAllByRole('button', { name: 'Change' })[0]);
    expect(native.callsOf('get_profiles')).toHaveLength(1);
    expect(screen.getByLabelText('ETS 2 Path')).toHaveProperty('value', '/games/ets2');
    expect(statusBox()).toBeNull();
  });

  it('a language change saves first, translates every text and keeps the typed author', async () => {
    const native = await startPage();
    await click(screen.getByTitle('Configuración'));
    await click(button('PT'));

    const commands = native.commands();
    const saved = commands.lastIndexOf('save_settings');
    expect(commands.slice(saved)).toEqual(['save_settings', 'get_settings', 'get_profiles']);
    expect(button('PT').className).toBe('active');
    expect(screen.getByRole('heading', { name: 'Configurações' })).toBeTruthy();
    expect(screen.getByLabelText('ETS 2 Path')).toHaveProperty('value', 'Detecção automática activa');
    expect(screen.getByText('Idioma')).toBeTruthy();
    expect(button('Analisar Savegame')).toBeTruthy();
    expect(screen.getByTitle('Configuración')).toBeTruthy();

    await type(screen.getByLabelText('Autor Padrão'), 'Rita');
    expect(native.game.settings).toEqual({
      ats_path: null,
      ets2_path: null,
      language: 'pt',
      default_author: 'Rita',
      engine_version: 2,
    });
    await click(button('Analisar Savegame'));
    expect(screen.getByLabelText('Autor')).toHaveProperty('value', 'Rita');
  });

  it('a game change puts the saved default author back over a typed one', async () => {
    const game = sampleGame();
    game.settings.default_author = 'Saved';
    await startPage(game);
    await click(button('Analyze Savegame'));
    await type(screen.getByLabelText('Author'), 'Typed');
    await click(button('ATS'));
    await click(button('ETS 2'));
    await click(button('Analyze Savegame'));
    expect(screen.getByLabelText('Author')).toHaveProperty('value', 'Saved');
  });

  it('an emptied default author is saved as the empty text', async () => {
    const game = sampleGame();
    game.settings.default_author = 'Saved';
    const native = await startPage(game);
    await click(screen.getByTitle('Configuración'));
    await type(screen.getByLabelText('Default Author'), '');
    expect(native.callsOf('save_settings').at(-1).args.settings.default_author).toBe('');
    expect(screen.getByLabelText('Default Author')).toHaveProperty('value', '');
  });
});

describe('about dialog', () => {
  it('shows the version fetched at start, links out and asks once', async () => {
    const native = await startPage();
    await click(screen.getByTitle('Acerca de'));
    expect(screen.getByRole('heading', { name: 'Quillharbor' })).toBeTruthy();
    expect(screen.getByText('Version 1.60.0 · Quarry')).toBeTruthy();
    expect(screen.getByAltText('Logo').className).toBe('about-logo-large');
    const link = screen.getByRole('link', { name: 'MARLOWGATE' });
    expect(link.target).toBe('_blank');
    expect(link.href).toMatch(/^https:\/\//);
    expect(screen.getByText('"From the community for the community"')).toBeTruthy();

    await click(button('Close'));
    expect(screen.queryByText('Version 1.60.0 · Quarry')).toBeNull();
    await click(screen.getByTitle('Acerca de'));
    expect(screen.getByText('Version 1.60.0 · Quarry')).toBeTruthy();
    expect(native.callsOf('core:app|version')).toHaveLength(1);
  });

  it('keeps an empty version when the shell cannot give one', async () => {
    const game = sampleGame();
    game.failures['core:app|version'] = 'not allowed';
    await startPage(game);
    await click(screen.getByTitle('Acerca de'));
    expect(document.querySelector('.version-tag').textContent).toBe('Version  · Quarry');
  });
});

describe('useApp', () => {
  it('refuses to work outside the provider', () => {
    function Reader() {
      useApp();
      return null;
    }
    expect(() => render(<Reader />)).toThrow('useApp must be used within AppProvider');
  });

  it('gives the state and actions inside the provider', async () => {
    installFakeNative();
    let seen = null;
    function Reader() {
      seen = useApp();
      return null;
    }
    render(
      <AppProvider>
        <Reader />
      </AppProvider>,
    );
    await settle();
    expect(seen.selectedProfile).toBe('p1');
    expect(seen.t('no_such_key')).toBe('no_such_key');
    expect(seen.settings.engine_version).toBe(2);
  });
});
