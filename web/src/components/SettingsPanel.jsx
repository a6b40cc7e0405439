import React from 'react';
import { CircleUser, Globe, Settings, X } from 'lucide-react';

const LANGUAGES = ['es', 'en', 'pt'];

function FolderField({ id, label, folder, onChange, t }) {
  return (
    <div className="field">
      <label htmlFor={id}>{label}</label>
      <div className="path-row">
        <input id={id} type="text" readOnly value={folder ?? t('path_auto')} />
        <button type="button" onClick={onChange}>
          {t('change')}
        </button>
      </div>
    </div>
  );
}

export function SettingsPanel({
  show,
  onClose,
  lang,
  changeLang,
  settings,
  updateDefaultAuthor,
  selectPath,
  t,
}) {
  if (!show) return null;
  return (
    <div className="settings-panel">
      <div className="settings-header">
        <h3>
          <Settings size={16} /> {t('settings_title')}
        </h3>
        <button type="button" className="btn-close" onClick={onClose}>
          <X size={16} />
        </button>
      </div>
      <div className="settings-scroll">
        <div className="field">
          <label>
            <Globe size={14} /> {t('language')}
          </label>
          <div className="lang-selector">
            {LANGUAGES.map((code) => (
              <button
                key={code}
                type="button"
                className={lang === code ? 'active' : undefined}
                onClick={() => changeLang(code)}
              >
                {code.toUpperCase()}
              </button>
            ))}
          </div>
        </div>
        <div className="field">
          <label htmlFor="default-author">
            <CircleUser size={14} /> {t('default_author')}
          </label>
          <input
            id="default-author"
            type="text"
            value={settings.default_author ?? ''}
            placeholder="Ej: MARLOWGATE"
            onChange={(event) => updateDefaultAuthor(event.target.value)}
          />
        </div>
        <FolderField
          id="ets2-path"
          label="ETS 2 Path"
          folder={settings.ets2_path}
          onChange={() => selectPath('ETS2')}
          t={t}
        />
        <FolderField
          id="ats-path"
          label="ATS Path"
          folder={settings.ats_path}
          onChange={() => selectPath('ATS')}
          t={t}
        />
        <p className="settings-tip">{t('settings_tip')}</p>
      </div>
    </div>
  );
}
