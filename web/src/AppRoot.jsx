import React from 'react';
import { AppProvider } from './AppProvider.jsx';
import { MainLayout } from './components/MainLayout.jsx';

export function AppRoot() {
  return (
    <AppProvider>
      <MainLayout />
    </AppProvider>
  );
}
