import { useState, type CSSProperties } from 'react';

const COVER: CSSProperties = {
  position: 'absolute',
  inset: 0,
  width: '100%',
  height: '100%',
  objectFit: 'cover',
  display: 'block',
};

// A picture that covers its positioned parent. Plain <img> keeps it in the web view's image
// cache (memory and disk, by the server's caching headers); a failed load removes it, so the
// parent's own fill shows instead.
export function CoverImage({ url, style }: { url: string; style?: CSSProperties }) {
  const [failed, setFailed] = useState(false);
  if (failed) return null;
  return <img src={url} alt="" decoding="async" onError={() => setFailed(true)} style={{ ...COVER, ...style }} />;
}
