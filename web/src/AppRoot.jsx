import React from 'react';
import logo from './assets/logo.png';

export function AppRoot() {
  return (
    <div className="container">
      <img src={logo} alt="Logo" className="about-logo-large" />
    </div>
  );
}
