// The page's only way to the native window shell.
//
// Every call posts ONE message object to the WebKit script message handler "ipc"
// (registered with reply):
//
//     window.webkit.messageHandlers.ipc.postMessage({ cmd: string, args: object })
//
// The returned promise resolves with the command's JSON result, or rejects with the
// error text. `cmd` is either a program command ("get_settings", "pack_truck", ...) or a
// host operation named "family|operation":
//
//     "plugin:dialog|open"        args {options: {directory: true, multiple: false}}
//                                 -> the chosen folder's path, or null when cancelled
//     "core:app|version"          args {} -> the application's version text
//     "plugin:opener|open_url"    args {url} -> null once the system opened the link

const BRIDGE_MISSING = 'the native bridge is not available';

function bridge() {
  return window.webkit?.messageHandlers?.ipc ?? null;
}

// WebKit may reject with an Error object or with the bare text: callers always get text.
function errorText(reason) {
  if (typeof reason === 'string') return reason;
  if (reason instanceof Error) return reason.message;
  return String(reason);
}

export async function invoke(cmd, args = {}) {
  const ipc = bridge();
  if (!ipc) throw BRIDGE_MISSING;
  try {
    return await ipc.postMessage({ cmd, args });
  } catch (reason) {
    throw errorText(reason);
  }
}

// Folder choice: the chosen folder's path, or null when the user cancels.
export async function chooseFolder() {
  const chosen = await invoke('plugin:dialog|open', {
    options: { directory: true, multiple: false },
  });
  return typeof chosen === 'string' && chosen !== '' ? chosen : null;
}

export function appVersion() {
  return invoke('core:app|version', {});
}

export function openUrl(url) {
  return invoke('plugin:opener|open_url', { url });
}

// Exactly the schemes the opener takes, written in lower case as the link rule wants.
const EXTERNAL_LINK = /^(https?:\/\/|mailto:|tel:)/;

// A link meant for a new window goes to the system's default program instead of
// navigating the page's own window.
export function handOffExternalLinks(root = document) {
  const onClick = (event) => {
    const link = event.target instanceof Element ? event.target.closest('a[href]') : null;
    if (!link || link.target !== '_blank') return;
    const href = link.getAttribute('href') ?? '';
    if (!EXTERNAL_LINK.test(href)) return;
    event.preventDefault();
    openUrl(href).catch((error) => console.error('opening link failed:', error));
  };
  root.addEventListener('click', onClick);
  return () => root.removeEventListener('click', onClick);
}
