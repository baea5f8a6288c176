import { describe, expect, it } from 'vitest';
import {
  currentPath,
  hasPreviousScreen,
  initialNavigatorState,
  navigatorReducer,
  type NavigatorAction,
  type NavigatorState,
} from './navigatorState';
import { matchLocation } from './routes';

function replay(actions: NavigatorAction[], start = initialNavigatorState(null)): NavigatorState {
  return actions.reduce(navigatorReducer, start);
}

describe('navigator rules', () => {
  it.each<[string, NavigatorAction[], string]>([
    ['back on Home stays on Home', [{ type: 'back' }], '/'],
    ['back from another tab lands on Home', [{ type: 'push', route: 'search' }, { type: 'back' }], '/'],
    [
      'the tab frame remembers only Home and the current tab',
      [{ type: 'push', route: 'search' }, { type: 'push', route: 'profile' }, { type: 'back' }],
      '/',
    ],
    [
      'back from a category opened on the categories tab lands on Home',
      [
        { type: 'push', route: 'catalog' },
        { type: 'push', route: 'category', params: { key: 'drama' } },
        { type: 'back' },
      ],
      '/',
    ],
    [
      'back on a stack screen shows the one beneath',
      [
        { type: 'push', route: 'catalog' },
        { type: 'push', route: 'title', params: { slug: 'a' } },
        { type: 'push', route: 'watch', params: { slug: 'a' } },
        { type: 'back' },
      ],
      '/title/a',
    ],
    [
      'replace puts a screen in place of the top one',
      [
        { type: 'push', route: 'title', params: { slug: 'a' } },
        { type: 'push', route: 'login' },
        { type: 'replace', route: 'subscription' },
        { type: 'back' },
      ],
      '/title/a',
    ],
    [
      'a tab route pushed over the stack switches the tab frame to it',
      [
        { type: 'push', route: 'title', params: { slug: 'a' } },
        { type: 'push', route: 'search' },
      ],
      '/search',
    ],
  ])('%s', (_case, actions, path) => {
    expect(currentPath(replay(actions))).toBe(path);
  });

  it('keeps every visited tab and the screens beneath the top', () => {
    const state = replay([
      { type: 'push', route: 'search' },
      { type: 'push', route: 'profile' },
      { type: 'push', route: 'index' },
      { type: 'push', route: 'title', params: { slug: 'a' } },
      { type: 'push', route: 'title', params: { slug: 'b' } },
    ]);
    expect(state.keptTabs.map((entry) => entry.route)).toEqual(['index', 'search', 'profile']);
    expect(state.stack.map((entry) => entry.params.slug)).toEqual(['a', 'b']);
    expect(new Set(state.stack.map((entry) => entry.key)).size).toBe(2);
  });

  it('opens a reloaded stack route above Home, so back lands on Home', () => {
    const reloaded = initialNavigatorState(matchLocation('/title/x'));
    expect(currentPath(reloaded)).toBe('/title/x');
    expect(currentPath(navigatorReducer(reloaded, { type: 'back' }))).toBe('/');
    expect(currentPath(initialNavigatorState(matchLocation('/category/k')))).toBe('/category/k');
    expect(currentPath(initialNavigatorState(matchLocation('/unknown')))).toBe('/');
  });

  it('knows whether the top screen has one the user saw beneath it, across replacements', () => {
    const reloaded = initialNavigatorState(matchLocation('/watch/x'));
    const replacedAfterReload = navigatorReducer(reloaded, {
      type: 'replace',
      route: 'watch',
      params: { slug: 'x', season: '1' },
    });
    const fromProfile = replay([
      { type: 'push', route: 'profile' },
      { type: 'push', route: 'watch', params: { slug: 'x' } },
    ]);
    const replacedFromProfile = navigatorReducer(fromProfile, {
      type: 'replace',
      route: 'watch',
      params: { slug: 'y' },
    });
    const overReloaded = navigatorReducer(reloaded, { type: 'push', route: 'login' });
    expect(
      [reloaded, replacedAfterReload, fromProfile, replacedFromProfile, overReloaded].map(hasPreviousScreen),
    ).toEqual([false, false, true, true, true]);
  });

  it('marks only the screen the document opened at as reopened', () => {
    const reloaded = initialNavigatorState(matchLocation('/watch/x'));
    const replaced = navigatorReducer(reloaded, {
      type: 'replace',
      route: 'watch',
      params: { slug: 'x', season: '2' },
    });
    const pushed = navigatorReducer(reloaded, { type: 'push', route: 'login' });
    const opened = replay([{ type: 'push', route: 'watch', params: { slug: 'x' } }]);
    expect([reloaded, replaced, pushed, opened].map((state) => state.stack.map((entry) => entry.reopened))).toEqual([
      [true],
      [false],
      [true, false],
      [false],
    ]);
  });
});
