import { describe, expect, it } from 'vitest';
import { keyTargetOf, playerKeyAction, steppedVolume, type KeyTarget } from './playerKeys';

describe('playerKeyAction', () => {
  it.each<[string, KeyTarget, boolean, ReturnType<typeof playerKeyAction>]>([
    ['Space', 'other', false, { kind: 'toggle-play' }],
    ['ArrowRight', 'other', false, { kind: 'seek', seconds: 10 }],
    ['ArrowLeft', 'other', false, { kind: 'seek', seconds: -10 }],
    ['ArrowUp', 'other', false, { kind: 'volume', delta: 0.1 }],
    ['ArrowDown', 'other', false, { kind: 'volume', delta: -0.1 }],
    ['KeyF', 'other', false, { kind: 'full-screen' }],
    ['KeyM', 'other', false, { kind: 'mute' }],
    ['Escape', 'other', false, { kind: 'escape' }],
    // A focused button takes Space as its own press, but the other keys still reach the player.
    ['Space', 'button', false, null],
    ['ArrowRight', 'button', false, { kind: 'seek', seconds: 10 }],
    ['Escape', 'button', false, { kind: 'escape' }],
    // Text entry keeps every key.
    ['Space', 'text', false, null],
    ['ArrowLeft', 'text', false, null],
    ['KeyF', 'text', false, null],
    ['Escape', 'text', false, null],
    // Shortcuts of the system or the view are left alone.
    ['KeyF', 'other', true, null],
    ['ArrowRight', 'other', true, null],
    ['KeyK', 'other', false, null],
    ['Enter', 'other', false, null],
  ])('%s with focus on %s (modified %s)', (code, target, modified, expected) => {
    expect(playerKeyAction(code, target, modified)).toEqual(expected);
  });
});

describe('keyTargetOf', () => {
  it('tells text entry, buttons and the rest apart', () => {
    const editable = document.createElement('div');
    editable.setAttribute('contenteditable', 'true');
    const buttonInput = document.createElement('input');
    buttonInput.type = 'button';
    const cases: [Element | null, KeyTarget][] = [
      [document.createElement('input'), 'text'],
      [document.createElement('textarea'), 'text'],
      [document.createElement('select'), 'text'],
      [editable, 'text'],
      [buttonInput, 'button'],
      [document.createElement('button'), 'button'],
      [document.createElement('video'), 'other'],
      [document.body, 'other'],
      [null, 'other'],
    ];
    expect(cases.map(([element]) => keyTargetOf(element))).toEqual(cases.map(([, target]) => target));
  });
});

describe('steppedVolume', () => {
  it.each([
    [0.5, 0.1, 0.6],
    [0.95, 0.1, 1],
    [1, 0.1, 1],
    [0.05, -0.1, 0],
    [0, -0.1, 0],
    // Seven steps up from 0.3 land on 1, not on 0.99999…
    [0.7 + 0.1 + 0.1 - 0.1 - 0.1, 0.1, 0.8],
  ])('%s + %s → %s', (volume, delta, expected) => {
    expect(steppedVolume(volume, delta)).toBe(expected);
  });
});
