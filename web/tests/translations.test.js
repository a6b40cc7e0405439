import { describe, expect, it } from 'vitest';
import { translate, translations } from '../src/translations.js';

describe('translations', () => {
  it('has the same 28 keys, in the same order, in every language', () => {
    const keys = Object.keys(translations.en);
    expect(keys).toHaveLength(28);
    expect(Object.keys(translations)).toEqual(['es', 'en', 'pt']);
    for (const table of Object.values(translations)) {
      expect(Object.keys(table)).toEqual(keys);
      expect(Object.values(table).every((text) => typeof text === 'string' && text !== '')).toBe(true);
    }
  });

  it.each([
    ['es', 'pack_btn', '¡Empaquetar Camión!'],
    ['pt', 'settings_tip', 'Selecione a pasta base del jogo em Documentos se seus perfis não forem detectados.'],
    ['en', 'missing_key', 'missing_key'],
    ['fr', 'profile', 'profile'],
    ['constructor', 'profile', 'profile'],
    ['en', 'toString', 'toString'],
  ])('translate(%s, %s) is %j', (lang, key, text) => {
    expect(translate(lang, key)).toBe(text);
  });
});
