import { useEffect, useEffectEvent, type RefObject } from 'react';
import type { PlayerHandle } from './PlayerView';
import { keyTargetOf, playerKeyAction, steppedVolume, type PlayerKeyAction } from './playerKeys';

// Answers the keys every player shares (play and pause, seeks, volume, mute) on its handle; false
// for the ones a screen answers itself.
export function runPlaybackKey(action: PlayerKeyAction, player: PlayerHandle | null): boolean {
  const video = player?.video();
  switch (action.kind) {
    case 'toggle-play':
      if (video?.paused) player?.play();
      else video?.pause();
      return true;
    case 'seek':
      player?.seekBy(action.seconds);
      return true;
    case 'volume':
      if (video) video.volume = steppedVolume(video.volume, action.delta);
      return true;
    case 'mute':
      if (video) video.muted = !video.muted;
      return true;
    default:
      return false;
  }
}

// Hands the player's keys, pressed anywhere in the window, to `onAction` while the screen under
// `root` is the one on top (a screen pushed above it stays mounted beneath, inert). A key the
// screen does not answer (`onAction` gives false) keeps its default.
export function usePlayerKeyboard(root: RefObject<HTMLElement | null>, onAction: (action: PlayerKeyAction) => boolean) {
  const act = useEffectEvent(onAction);
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!root.current || root.current.closest('[inert]')) return;
      const modified = event.ctrlKey || event.altKey || event.metaKey;
      const action = playerKeyAction(event.code, keyTargetOf(document.activeElement), modified);
      if (action && act(action)) event.preventDefault();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [root]);
}
