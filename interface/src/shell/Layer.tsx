import type { CSSProperties, ReactNode } from 'react';

// A layer fills its parent; one that is covered stays mounted with its state and scroll
// position, but is neither seen, focused nor read out.
export function Layer({ visible, children, style }: { visible: boolean; children: ReactNode; style?: CSSProperties }) {
  return (
    <div
      inert={!visible}
      aria-hidden={visible ? undefined : true}
      style={{
        position: 'absolute',
        inset: 0,
        display: 'flex',
        visibility: visible ? 'visible' : 'hidden',
        ...style,
      }}
    >
      {children}
    </div>
  );
}
