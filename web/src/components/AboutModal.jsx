import React, { useEffect, useState } from 'react';
import logo from '../assets/logo.png';
import { appVersion } from '../host.js';

const MAKER_WEBSITE = 'https://www.marlowgate.com';

export function AboutModal({ show, onClose, t }) {
  const [version, setVersion] = useState('');

  // Asked once, when the page starts; reopening the dialog shows the same text.
  useEffect(() => {
    appVersion()
      .then(setVersion)
      .catch((error) => console.error('application version failed:', error));
  }, []);

  if (!show) return null;
  return (
    <div className="modal-overlay">
      <div className="about-modal">
        <img src={logo} alt="Logo" className="about-logo-large" />
        <h2>Quillharbor</h2>
        <p className="version-tag">
          {t('version')} {version} · Quarry
        </p>
        <div className="about-credits">
          <a className="brand-link-large" href={MAKER_WEBSITE} target="_blank" rel="noreferrer">
            MARLOWGATE
          </a>
          <p className="motto">"{t('motto')}"</p>
        </div>
        <button
          type="button"
          className="btn-pack"
          style={{ background: 'var(--primary)', marginTop: 30 }}
          onClick={onClose}
        >
          {t('close')}
        </button>
      </div>
    </div>
  );
}
