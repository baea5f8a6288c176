import { Star } from '@phosphor-icons/react';
import { memo, useState, type CSSProperties } from 'react';
import { Link } from './Link';
import { cardLabel, cardMeta, cardRating, cardTitle, type MediaCardItem } from './mediaCardText';
import { colors, fonts, radius, spacing } from './theme';

const POSTER_FADE_MS = 180;

const POSTER_BOX: CSSProperties = {
  position: 'relative',
  width: '100%',
  aspectRatio: '2 / 3',
  borderRadius: radius.card,
  border: `1px solid ${colors.border}`,
  boxSizing: 'border-box',
  background: colors.elevated,
  overflow: 'hidden',
};

// At the poster's bottom-left corner, star then rating from left to right, whatever the page's direction.
const BADGE: CSSProperties = {
  position: 'absolute',
  left: 8,
  bottom: 8,
  display: 'flex',
  flexDirection: 'row',
  alignItems: 'center',
  gap: 4,
  padding: '4px 7px',
  borderRadius: radius.pill,
  background: 'rgba(0,0,0,0.72)',
  color: colors.text,
  fontSize: 11,
  fontFamily: fonts.bold,
  direction: 'ltr',
};

const LINE: CSSProperties = {
  display: 'block',
  overflow: 'hidden',
  whiteSpace: 'nowrap',
  textOverflow: 'ellipsis',
};

function Poster({ url }: { url: string }) {
  const [loaded, setLoaded] = useState(false);
  const [failed, setFailed] = useState(false);
  if (failed) return null;
  return (
    <img
      src={url}
      alt=""
      decoding="async"
      loading="lazy"
      onLoad={() => setLoaded(true)}
      onError={() => setFailed(true)}
      style={{
        position: 'absolute',
        inset: 0,
        width: '100%',
        height: '100%',
        objectFit: 'cover',
        opacity: loaded ? 1 : 0,
        transition: `opacity ${POSTER_FADE_MS}ms ease-in`,
      }}
    />
  );
}

function MediaCardView({ item, width = 142 }: { item: MediaCardItem; width?: number }) {
  const rating = cardRating(item.imdbRating);
  return (
    <Link
      route="title"
      params={{ slug: item.slug }}
      aria-label={cardLabel(item)}
      // Right to left like the page, also inside the grid's left-to-right rows.
      dir="rtl"
      style={({ pressed }) => ({
        display: 'flex',
        flexDirection: 'column',
        width,
        minWidth: width,
        maxWidth: width,
        flexGrow: 0,
        flexShrink: 0,
        alignSelf: 'flex-start',
        paddingBottom: spacing.xs,
        opacity: pressed ? 0.78 : 1,
      })}
    >
      <span style={POSTER_BOX}>
        {item.posterUrl ? <Poster key={item.posterUrl} url={item.posterUrl} /> : null}
        {rating !== null ? (
          <span style={BADGE}>
            <Star size={12} weight="fill" color={colors.yellow} aria-hidden="true" />
            <span>{rating}</span>
          </span>
        ) : null}
      </span>
      <span
        dir="auto"
        style={{
          ...LINE,
          color: colors.text,
          fontFamily: fonts.bold,
          fontSize: 15,
          lineHeight: '24px',
          height: 24,
          marginTop: spacing.sm,
        }}
      >
        {cardTitle(item)}
      </span>
      <span
        style={{
          ...LINE,
          color: colors.muted,
          fontFamily: fonts.regular,
          fontSize: 11,
          lineHeight: '18px',
          height: 18,
          marginTop: 2,
        }}
      >
        {cardMeta(item)}
      </span>
    </Link>
  );
}

// Redrawn only when its item or width changes.
export const MediaCard = memo(MediaCardView);
