export const OVERLAY_HIDE_DELAY_MS = 3_500;
export const POINTER_MOVE_INTERVAL_MS = 250;

export interface OverlayVisibility {
  visible(): boolean;
  scheduleHide(): void;
  show(panelOpen: boolean): void;
  // Visible with no timer, while a control has keyboard focus or the panel is open.
  hold(): void;
  pointerDown(panelOpen: boolean): void;
  pointerMove(panelOpen: boolean): void;
  dispose(): void;
}

// When the watch screen's controls show and hide. It starts visible with the hide timer running;
// `onChange` hears every change of visibility.
export function createOverlayVisibility(
  onChange: (visible: boolean) => void,
  now: () => number = () => performance.now(),
): OverlayVisibility {
  let visible = true;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let lastMove = Number.NEGATIVE_INFINITY;

  const set = (next: boolean) => {
    if (next === visible) return;
    visible = next;
    onChange(next);
  };
  const cancel = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };
  const scheduleHide = () => {
    cancel();
    timer = setTimeout(() => {
      timer = null;
      set(false);
    }, OVERLAY_HIDE_DELAY_MS);
  };
  const show = (panelOpen: boolean) => {
    cancel();
    set(true);
    if (!panelOpen) scheduleHide();
  };

  scheduleHide();
  return {
    visible: () => visible,
    scheduleHide,
    show,
    hold() {
      cancel();
      set(true);
    },
    pointerDown(panelOpen) {
      if (!visible) show(panelOpen);
    },
    pointerMove(panelOpen) {
      const time = now();
      if (visible && time - lastMove < POINTER_MOVE_INTERVAL_MS) return;
      lastMove = time;
      show(panelOpen);
    },
    dispose: cancel,
  };
}
