import { afterEach, describe, expect, it, vi } from 'vitest';
import { appVersion, chooseFolder, handOffExternalLinks, invoke } from '../src/host.js';

function installBridge(answer) {
  const postMessage = vi.fn(answer);
  window.webkit = { messageHandlers: { ipc: { postMessage } } };
  return postMessage;
}

afterEach(() => {
  delete window.webkit;
});

describe('invoke', () => {
  it('posts {cmd, args} and resolves with the reply', async () => {
    const post = installBridge(async () => [{ id: 'p1', name: 'Ana' }]);
    await expect(invoke('get_profiles', { game: 'ATS', customPath: null })).resolves.toEqual([
      { id: 'p1', name: 'Ana' },
    ]);
    expect(post).toHaveBeenCalledWith({ cmd: 'get_profiles', args: { game: 'ATS', customPath: null } });
  });

  it.each([
    ['a bare text', 'Perfil no encontrado'],
    ['an Error', new Error('Perfil no encontrado')],
  ])('rejects with the error text when the shell rejects with %s', async (_, reason) => {
    installBridge(async () => {
      throw reason;
    });
    await expect(invoke('get_saves', {})).rejects.toBe('Perfil no encontrado');
  });

  it('rejects when there is no bridge', async () => {
    await expect(invoke('get_settings')).rejects.toBe('the native bridge is not available');
  });
});

describe('host operations', () => {
  it('asks for a folder only and gives null when cancelled', async () => {
    const post = installBridge(async () => null);
    await expect(chooseFolder()).resolves.toBeNull();
    expect(post).toHaveBeenCalledWith({
      cmd: 'plugin:dialog|open',
      args: { options: { directory: true, multiple: false } },
    });
  });

  it('gives the chosen folder and the version', async () => {
    installBridge(async ({ cmd }) => (cmd === 'core:app|version' ? '1.60.0' : '/home/u/ets2'));
    await expect(chooseFolder()).resolves.toBe('/home/u/ets2');
    await expect(appVersion()).resolves.toBe('1.60.0');
  });
});

describe('external links', () => {
  it.each([
    ['https://example.org/a', '_blank', true],
    ['mailto:team@example.org', '_blank', true],
    ['tel:+3412345', '_blank', true],
    // Handed over as written, not as the browser normalises it.
    ['https://EXAMPLE.org', '_blank', true],
    ['https://example.org/a', '', false],
    ['javascript:alert(1)', '_blank', false],
    ['/index.html', '_blank', false],
    ['HTTPS://example.org/a', '_blank', false],
    ['http:example.org/a', '_blank', false],
  ])('%s with target "%s" handed to the opener: %s', (href, target, handedOff) => {
    const post = installBridge(async () => null);
    const stop = handOffExternalLinks(document);
    const link = document.createElement('a');
    link.href = href;
    if (target) link.target = target;
    link.textContent = 'go';
    document.body.append(link);
    let defaultPrevented = null;
    document.addEventListener('click', (event) => {
      defaultPrevented = event.defaultPrevented;
      event.preventDefault(); // jsdom would try to navigate otherwise
    }, { once: true });
    link.click();
    stop();
    link.remove();
    expect(defaultPrevented).toBe(handedOff);
    if (handedOff) {
      expect(post).toHaveBeenCalledWith({ cmd: 'plugin:opener|open_url', args: { url: href } });
    } else {
      expect(post).not.toHaveBeenCalled();
    }
  });
});
