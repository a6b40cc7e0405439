import React from 'react';
import { Container, LoaderCircle, Save, Search, Truck, User } from 'lucide-react';

const FLEET_BLOCK = {
  marginTop: 16,
  paddingTop: 16,
  borderTop: '1px solid rgba(255, 255, 255, 0.1)',
};
const MODE_ICON = { verticalAlign: 'middle', marginRight: 4 };

function truckOption(truck, t) {
  return `${truck.brand} ${truck.model} ${truck.is_assigned ? `(${t('driving')})` : ''}`;
}

function trailerOption(trailer, t) {
  const driving = trailer.is_assigned ? ` (${t('driving')})` : '';
  return `${trailer.brand} ${trailer.model}${driving} | ${trailer.axles} ${t('axles')} - ${trailer.body_type}`;
}

export function SelectionArea({
  profiles,
  selectedProfile,
  setSelectedProfile,
  saves,
  selectedSave,
  setSelectedSave,
  trucks,
  trailers,
  mode,
  onModeChange,
  selectedTruckId,
  selectedTrailerId,
  onSelectTruck,
  onSelectTrailer,
  onAnalyze,
  isAnalyzing,
  t,
}) {
  return (
    <div className="selection-area">
      <div className="selection-row">
        <div className="field">
          <label htmlFor="profile-select">
            <User size={14} /> {t('profile')}
          </label>
          <select
            id="profile-select"
            value={selectedProfile}
            onChange={(event) => setSelectedProfile(event.target.value)}
          >
            {profiles.map((profile) => (
              <option key={profile.id} value={profile.id}>
                {profile.name}
              </option>
            ))}
          </select>
        </div>
        <div className="field">
          <label htmlFor="save-select">
            <Save size={14} /> {t('savegame')}
          </label>
          <select
            id="save-select"
            value={selectedSave}
            onChange={(event) => setSelectedSave(event.target.value)}
          >
            {saves.map((save) => (
              <option key={save.id} value={save.id}>
                {`${save.name} (${save.time})`}
              </option>
            ))}
          </select>
        </div>
      </div>
      <button
        type="button"
        className="btn-analyze"
        disabled={isAnalyzing || selectedSave === ''}
        onClick={onAnalyze}
      >
        {isAnalyzing ? <LoaderCircle size={16} className="animate-spin" /> : <Search size={16} />}
        {t('analyze_btn')}
      </button>
      {(trucks.length > 0 || trailers.length > 0) && (
        <div className="field" style={FLEET_BLOCK}>
          <label htmlFor="vehicle-select">
            <Truck size={14} /> {t('fleet')}
          </label>
          <div className="game-selector-compact" style={{ width: '100%', marginBottom: 12 }}>
            <button
              type="button"
              className={mode === 'truck' ? 'active' : undefined}
              onClick={() => onModeChange('truck')}
            >
              <Truck size={14} style={MODE_ICON} />
              {`${t('truck')} (${trucks.length})`}
            </button>
            <button
              type="button"
              className={mode === 'trailer' ? 'active' : undefined}
              onClick={() => onModeChange('trailer')}
            >
              <Container size={14} style={MODE_ICON} />
              {`${t('trailer')} (${trailers.length})`}
            </button>
          </div>
          {mode === 'truck' && trucks.length > 0 && (
            <select
              id="vehicle-select"
              value={selectedTruckId}
              onChange={(event) => onSelectTruck(event.target.value)}
            >
              {trucks.map((truck) => (
                <option key={truck.id} value={truck.id}>
                  {truckOption(truck, t)}
                </option>
              ))}
            </select>
          )}
          {mode === 'trailer' && trailers.length > 0 && (
            <select
              id="vehicle-select"
              value={selectedTrailerId}
              onChange={(event) => onSelectTrailer(event.target.value)}
            >
              {trailers.map((trailer) => (
                <option key={trailer.id} value={trailer.id}>
                  {trailerOption(trailer, t)}
                </option>
              ))}
            </select>
          )}
        </div>
      )}
    </div>
  );
}
