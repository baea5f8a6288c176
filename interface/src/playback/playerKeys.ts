export type PlayerKeyAction =
  | { kind: 'toggle-play' }
  | { kind: 'seek'; seconds: number }
  | { kind: 'volume'; delta: number }
  | { kind: 'full-screen' }
  | { kind: 'mute' }
  | { kind: 'escape' };

export const SEEK_STEP_SECONDS = 10;
export const VOLUME_STEP = 0.1;

// Where keyboard focus is when the key arrives: text entry keeps every key, a button keeps Space
// (which presses it).
export type KeyTarget = 'text' | 'button' | 'other';

// Keys are matched by their place on the keyboard (`KeyboardEvent.code`), so F and M work with a
// Persian layout too. The arrows follow the screen, not the reading direction: → is forward in the
// right-to-left page as well.
export function playerKeyAction(code: string, target: KeyTarget, modified: boolean): PlayerKeyAction | null {
  if (target === 'text' || modified) return null;
  switch (code) {
    case 'Space':
      return target === 'button' ? null : { kind: 'toggle-play' };
    case 'ArrowRight':
      return { kind: 'seek', seconds: SEEK_STEP_SECONDS };
    case 'ArrowLeft':
      return { kind: 'seek', seconds: -SEEK_STEP_SECONDS };
    case 'ArrowUp':
      return { kind: 'volume', delta: VOLUME_STEP };
    case 'ArrowDown':
      return { kind: 'volume', delta: -VOLUME_STEP };
    case 'KeyF':
      return { kind: 'full-screen' };
    case 'KeyM':
      return { kind: 'mute' };
    case 'Escape':
      return { kind: 'escape' };
    default:
      return null;
  }
}

// Read from the attribute as well, for engines that do not compute `isContentEditable`.
function isEditable(element: HTMLElement): boolean {
  return element.isContentEditable || element.closest('[contenteditable]:not([contenteditable="false"])') !== null;
}

export function keyTargetOf(element: Element | null): KeyTarget {
  if (!(element instanceof HTMLElement)) return 'other';
  if (isEditable(element) || element instanceof HTMLTextAreaElement || element instanceof HTMLSelectElement) {
    return 'text';
  }
  if (element instanceof HTMLInputElement) return element.type === 'button' ? 'button' : 'text';
  return element instanceof HTMLButtonElement ? 'button' : 'other';
}

// The new volume, kept within the element's range; rounded so repeated steps land on tenths.
export function steppedVolume(volume: number, delta: number): number {
  return Math.min(1, Math.max(0, Math.round((volume + delta) * 10) / 10));
}
