import { useEffect, useMemo, useRef, useState } from 'react';
import { createOverlayVisibility, type OverlayVisibility } from './overlayVisibility';

export type OverlayRules = Omit<OverlayVisibility, 'visible' | 'dispose'>;

// A player overlay's visibility as state, and its rules as functions that stay the same across
// draws.
export function useOverlayVisibility(): [boolean, OverlayRules] {
  const [visible, setVisible] = useState(true);
  const overlay = useRef<OverlayVisibility | null>(null);
  useEffect(() => {
    const created = createOverlayVisibility(setVisible);
    overlay.current = created;
    return () => created.dispose();
  }, []);
  const rules = useMemo(
    () => ({
      scheduleHide: () => overlay.current?.scheduleHide(),
      show: (panelOpen: boolean) => overlay.current?.show(panelOpen),
      hold: () => overlay.current?.hold(),
      pointerDown: (panelOpen: boolean) => overlay.current?.pointerDown(panelOpen),
      pointerMove: (panelOpen: boolean) => overlay.current?.pointerMove(panelOpen),
    }),
    [],
  );
  return [visible, rules];
}
