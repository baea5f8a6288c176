import { Fragment, type CSSProperties } from 'react';

// Each part is isolated, so a Latin name or "IMDb 8" cannot pull its neighbours into its own
// direction: the parts follow one another from the right, each read in its own script.
export function PartsLine({
  parts,
  separator,
  style,
}: {
  parts: readonly string[];
  separator: string;
  style: CSSProperties;
}) {
  return (
    <p style={style}>
      {parts.map((part, index) => (
        <Fragment key={index}>
          {index > 0 ? separator : null}
          <bdi>{part}</bdi>
        </Fragment>
      ))}
    </p>
  );
}
