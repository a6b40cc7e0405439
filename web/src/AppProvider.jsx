import React, { createContext, useContext, useEffect, useRef, useState } from 'react';
import { chooseFolder, invoke } from './host.js';
import { translate } from './translations.js';

export const DEFAULT_AUTHOR = 'MARLOWGATE';
// The truck capture rules the page always asks for.
const ENGINE_VERSION = 2;
const NO_STATUS = { type: 'none', message: '' };
const INITIAL_SETTINGS = { ats_path: null, ets2_path: null, default_author: DEFAULT_AUTHOR };

const AppContext = createContext(null);

export function useApp() {
  const value = useContext(AppContext);
  if (!value) throw new Error('useApp must be used within AppProvider');
  return value;
}

// The folder the user chose for `game`, or null to let the native side find it.
function customFolder(settings, game) {
  return (game === 'ATS' ? settings.ats_path : settings.ets2_path) ?? null;
}

function errorStatus(error) {
  return { type: 'error', message: `Error: ${error}` };
}

function authorToSend(author) {
  const trimmed = author.trim();
  return trimmed === '' ? DEFAULT_AUTHOR : trimmed;
}

export function AppProvider({ children }) {
  const [lang, setLang] = useState('en');
  const [game, setGame] = useState('ETS2');
  const [profiles, setProfiles] = useState([]);
  const [selectedProfile, setSelectedProfile] = useState('');
  const [saves, setSaves] = useState([]);
  const [selectedSave, setSelectedSave] = useState('');
  const [mode, setMode] = useState('truck');
  const [trucks, setTrucks] = useState([]);
  const [trailers, setTrailers] = useState([]);
  const [selectedTruckId, setSelectedTruckId] = useState('');
  const [selectedTrailerId, setSelectedTrailerId] = useState('');
  const [truckDna, setTruckDna] = useState(null);
  const [modName, setModName] = useState('');
  const [author, setAuthor] = useState(DEFAULT_AUTHOR);
  const [loading, setLoading] = useState(false);
  const [isAnalyzing, setIsAnalyzing] = useState(false);
  const [status, setStatus] = useState(NO_STATUS);
  const [showSettings, setShowSettings] = useState(false);
  const [showAbout, setShowAbout] = useState(false);
  const [settings, setSettings] = useState(INITIAL_SETTINGS);

  // Replies arrive after the render that asked for them, so the actions read the state
  // of the latest render here instead of the one their closure saw.
  const live = useRef(null);
  live.current = {
    lang, game, selectedProfile, selectedSave, mode, selectedTruckId, selectedTrailerId,
    modName, author,
  };
  // The settings record changes outside renders too (a reply, a chosen folder), and the
  // profile listing that follows must see that record, never an older one.
  const latestSettings = useRef(INITIAL_SETTINGS);
  const storeSettings = (record) => {
    latestSettings.current = record;
    setSettings(record);
  };
  const currentFolder = () => customFolder(latestSettings.current, live.current.game);

  const t = (key) => translate(lang, key);

  const loadSettings = async () => {
    try {
      const record = await invoke('get_settings', {});
      storeSettings(record);
      if (typeof record.language === 'string' && record.language !== '') setLang(record.language);
      if (typeof record.default_author === 'string' && record.default_author !== '') {
        setAuthor(record.default_author);
      }
    } catch (error) {
      console.error('get_settings failed:', error);
    }
  };

  const loadProfiles = async () => {
    const { game } = live.current;
    try {
      const list = await invoke('get_profiles', { game, customPath: currentFolder() });
      setProfiles(list);
      setSelectedProfile(list.length > 0 ? list[0].id : '');
    } catch (error) {
      console.error('get_profiles failed:', error);
      setProfiles([]);
    }
  };

  const loadSaves = async () => {
    const { game, selectedProfile } = live.current;
    try {
      const list = await invoke('get_saves', {
        game,
        profileId: selectedProfile,
        customPath: currentFolder(),
      });
      setSaves(list);
      setSelectedSave(list.length > 0 ? list[0].id : '');
    } catch (error) {
      console.error('get_saves failed:', error);
    }
  };

  const handleAnalyze = async () => {
    setIsAnalyzing(true);
    setStatus(NO_STATUS);
    const { game, selectedProfile, selectedSave } = live.current;
    try {
      const fleet = await invoke('get_fleet', {
        game,
        profileId: selectedProfile,
        saveId: selectedSave,
        customPath: currentFolder(),
      });
      const foundTrucks = fleet.trucks;
      const foundTrailers = fleet.trailers;
      setTrucks(foundTrucks);
      setTrailers(foundTrailers);
      if (foundTrucks.length > 0) setSelectedTruckId(foundTrucks[0].id);
      if (foundTrailers.length > 0) setSelectedTrailerId(foundTrailers[0].id);
      if (foundTrucks.length === 0 && foundTrailers.length === 0) {
        setStatus({ type: 'error', message: translate(live.current.lang, 'no_truck') });
      }
      if (live.current.mode === 'trailer' && foundTrailers.length === 0 && foundTrucks.length > 0) {
        setMode('truck');
      }
    } catch (error) {
      setStatus(errorStatus(error));
      setTrucks([]);
      setTrailers([]);
    } finally {
      setIsAnalyzing(false);
    }
  };

  const loadPreview = async (command, args) => {
    setLoading(true);
    try {
      const preview = await invoke(command, args);
      setTruckDna(preview);
      setModName(`${preview.brand} ${preview.model}`);
    } catch (error) {
      console.error(`${command} failed:`, error);
      setTruckDna(null);
    } finally {
      setLoading(false);
    }
  };

  const loadTruckPreview = () => {
    const { game, selectedProfile, selectedSave, selectedTruckId } = live.current;
    return loadPreview('get_truck_preview', {
      game,
      profileId: selectedProfile,
      saveId: selectedSave,
      truckId: selectedTruckId,
      customPath: currentFolder(),
      engineVersion: ENGINE_VERSION,
    });
  };

  const loadTrailerPreview = () => {
    const { game, selectedProfile, selectedSave, selectedTrailerId } = live.current;
    return loadPreview('get_trailer_preview', {
      game,
      profileId: selectedProfile,
      saveId: selectedSave,
      trailerId: selectedTrailerId,
      customPath: currentFolder(),
    });
  };

  const handlePack = async () => {
    setLoading(true);
    setStatus(NO_STATUS);
    const now = live.current;
    const packAuthor = authorToSend(now.author);
    const request =
      now.mode === 'truck'
        ? [
            'pack_truck',
            {
              game: now.game,
              profileId: now.selectedProfile,
              saveId: now.selectedSave,
              truckId: now.selectedTruckId,
              modName: now.modName,
              author: packAuthor,
              customPath: currentFolder(),
              language: now.lang,
              engineVersion: ENGINE_VERSION,
            },
          ]
        : [
            'pack_trailer',
            {
              game: now.game,
              profileId: now.selectedProfile,
              saveId: now.selectedSave,
              trailerId: now.selectedTrailerId,
              modName: now.modName,
              author: packAuthor,
              customPath: currentFolder(),
              language: now.lang,
            },
          ];
    try {
      const result = await invoke(...request);
      setStatus({
        type: 'success',
        message: `${translate(live.current.lang, 'success')}\n${result.output_path}`,
      });
    } catch (error) {
      setStatus(errorStatus(error));
    } finally {
      setLoading(false);
    }
  };

  const saveSettings = (record) => invoke('save_settings', { settings: record });

  const selectPath = async (gameCode) => {
    let chosen;
    try {
      chosen = await chooseFolder();
    } catch (error) {
      console.error('folder dialog failed:', error);
      return;
    }
    if (chosen === null) return;
    const folderKey = gameCode === 'ATS' ? 'ats_path' : 'ets2_path';
    const record = { ...latestSettings.current, [folderKey]: chosen };
    storeSettings(record);
    try {
      await saveSettings(record);
    } catch (error) {
      console.error('save_settings failed:', error);
      return;
    }
    await loadProfiles();
  };

  const changeLang = (code) => {
    setLang(code);
    // `settings` itself is read back by the settings reload that the new language starts.
    saveSettings({ ...latestSettings.current, language: code }).catch((error) =>
      console.error('save_settings failed:', error),
    );
  };

  const updateDefaultAuthor = (text) => {
    const record = { ...latestSettings.current, default_author: text };
    storeSettings(record);
    setAuthor(text);
    saveSettings(record).catch((error) => console.error('save_settings failed:', error));
  };

  // The four reactions, in this order.
  useEffect(() => {
    loadSettings().then(loadProfiles);
  }, [game, lang]);

  useEffect(() => {
    if (selectedProfile !== '') loadSaves();
  }, [selectedProfile]);

  useEffect(() => {
    setTrucks([]);
    setTrailers([]);
    setSelectedTruckId('');
    setSelectedTrailerId('');
    setTruckDna(null);
  }, [selectedSave]);

  useEffect(() => {
    if (mode === 'truck' && selectedTruckId !== '') loadTruckPreview();
    else if (mode === 'trailer' && selectedTrailerId !== '') loadTrailerPreview();
    else setTruckDna(null);
  }, [selectedTruckId, selectedTrailerId, mode]);

  const value = {
    lang, game, profiles, selectedProfile, saves, selectedSave, mode, trucks, trailers,
    selectedTruckId, selectedTrailerId, truckDna, modName, author, loading, isAnalyzing,
    status, showSettings, showAbout, settings, t,
    setGame, setSelectedProfile, setSelectedSave, setMode, setSelectedTruckId,
    setSelectedTrailerId, setModName, setAuthor, setShowSettings, setShowAbout,
    handleAnalyze, handlePack, selectPath, changeLang, updateDefaultAuthor, loadProfiles,
    loadSaves,
  };

  return <AppContext.Provider value={value}>{children}</AppContext.Provider>;
}
