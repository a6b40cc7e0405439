import React from 'react';
import { useApp } from '../AppProvider.jsx';
import { AboutModal } from './AboutModal.jsx';
import { MainHeader } from './MainHeader.jsx';
import { PreviewArea } from './PreviewArea.jsx';
import { SelectionArea } from './SelectionArea.jsx';
import { SettingsPanel } from './SettingsPanel.jsx';

export function MainLayout() {
  const app = useApp();
  return (
    <div className="container">
      <MainHeader
        game={app.game}
        setGame={app.setGame}
        onToggleSettings={() => app.setShowSettings(!app.showSettings)}
        onShowAbout={() => app.setShowAbout(true)}
      />
      <main>
        <SettingsPanel
          show={app.showSettings}
          onClose={() => app.setShowSettings(false)}
          lang={app.lang}
          changeLang={app.changeLang}
          settings={app.settings}
          updateDefaultAuthor={app.updateDefaultAuthor}
          selectPath={app.selectPath}
          t={app.t}
        />
        <AboutModal show={app.showAbout} onClose={() => app.setShowAbout(false)} t={app.t} />
        <SelectionArea
          profiles={app.profiles}
          selectedProfile={app.selectedProfile}
          setSelectedProfile={app.setSelectedProfile}
          saves={app.saves}
          selectedSave={app.selectedSave}
          setSelectedSave={app.setSelectedSave}
          trucks={app.trucks}
          trailers={app.trailers}
          mode={app.mode}
          onModeChange={app.setMode}
          selectedTruckId={app.selectedTruckId}
          selectedTrailerId={app.selectedTrailerId}
          onSelectTruck={app.setSelectedTruckId}
          onSelectTrailer={app.setSelectedTrailerId}
          onAnalyze={app.handleAnalyze}
          isAnalyzing={app.isAnalyzing}
          t={app.t}
        />
        <PreviewArea
          truckDna={app.truckDna}
          modName={app.modName}
          setModName={app.setModName}
          author={app.author}
          setAuthor={app.setAuthor}
          handlePack={app.handlePack}
          loading={app.loading}
          status={app.status}
          mode={app.mode}
          t={app.t}
        />
      </main>
      <footer>MARLOWGATE</footer>
    </div>
  );
}
