import React from 'react';
import { Info, Settings } from 'lucide-react';

const GAMES = [
  ['ETS2', 'ETS 2'],
  ['ATS', 'ATS'],
];

export function MainHeader({ game, setGame, onToggleSettings, onShowAbout }) {
  return (
    <header className="main-header">
      <div className="header-left">
        <div className="game-selector-compact">
          {GAMES.map(([code, label]) => (
            <button
              key={code}
              type="button"
              className={game === code ? 'active' : undefined}
              onClick={() => setGame(code)}
            >
              {label}
            </button>
          ))}
        </div>
      </div>
      <div className="header-center">
        <span className="app-title-text">QUILLHARBOR</span>
      </div>
      <div className="header-right">
        <div className="header-actions">
          <button type="button" className="btn-icon" title="Configuración" onClick={onToggleSettings}>
            <Settings size={18} />
          </button>
          <button type="button" className="btn-icon" title="Acerca de" onClick={onShowAbout}>
            <Info size={18} />
          </button>
        </div>
      </div>
    </header>
  );
}
