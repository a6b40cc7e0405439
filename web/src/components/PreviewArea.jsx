import React from 'react';
import { CircleCheck, Container, LoaderCircle, Package, TriangleAlert, Truck } from 'lucide-react';

const ACCENT = { color: 'var(--accent)' };
const PRIMARY = { color: 'var(--primary)' };

function StatusBox({ status }) {
  if (status.type === 'none') return null;
  return (
    <div className={`status-msg ${status.type}`}>
      {status.type === 'success' ? <CircleCheck /> : <TriangleAlert />}
      <p>{status.message}</p>
    </div>
  );
}

export function PreviewArea({
  truckDna,
  modName,
  setModName,
  author,
  setAuthor,
  handlePack,
  loading,
  status,
  mode,
  t,
}) {
  const trailerMode = mode === 'trailer';

  if (truckDna === null && !loading) {
    return (
      <div className="empty-state">
        <TriangleAlert style={ACCENT} />
        <p>{t(trailerMode ? 'no_trailer' : 'no_truck')}</p>
        <StatusBox status={status} />
      </div>
    );
  }
  if (truckDna === null) {
    return (
      <div className="loading-overlay">
        <LoaderCircle size={48} style={ACCENT} className="animate-spin" />
        <p>{t(trailerMode ? 'analyzing_trailer' : 'analyzing')}</p>
      </div>
    );
  }

  const VehicleIcon = trailerMode ? Container : Truck;
  let packText = t('pack_btn');
  if (loading) packText = t('packing_btn');
  else if (trailerMode) packText = t('pack_trailer_btn');
  return (
    <div className="preview-area">
      <div className="truck-info">
        <h3>
          <VehicleIcon size={18} style={PRIMARY} /> {truckDna.brand} {truckDna.model}
        </h3>
        <p>
          {truckDna.accessories.length} {t('detected')}
        </p>
      </div>
      <div className="mod-settings">
        <div className="field">
          <label htmlFor="mod-name">{t('mod_name')}</label>
          <input
            id="mod-name"
            type="text"
            value={modName}
            onChange={(event) => setModName(event.target.value)}
          />
        </div>
        <div className="field">
          <label htmlFor="mod-author">{t('author')}</label>
          <input
            id="mod-author"
            type="text"
            value={author}
            onChange={(event) => setAuthor(event.target.value)}
          />
        </div>
      </div>
      <button
        type="button"
        className="btn-pack"
        style={{ background: 'var(--accent)' }}
        disabled={loading}
        onClick={handlePack}
      >
        {loading ? <LoaderCircle className="animate-spin" /> : <Package />}
        {packText}
      </button>
      <StatusBox status={status} />
    </div>
  );
}
