import React from 'react';
import { createRoot } from 'react-dom/client';
import { AppRoot } from './AppRoot.jsx';
import { handOffExternalLinks } from './host.js';
import './styles.css';

handOffExternalLinks();

createRoot(document.getElementById('root')).render(
  <React.StrictMode>
    <AppRoot />
  </React.StrictMode>,
);
