import type { Title } from '../../client/titles';
import { MediaCard } from '../../shell/MediaCard';
import { colors, fonts, spacing, type } from '../../shell/theme';

// A rail without items is not drawn, heading included.
export function Rail({ heading, items, cardWidth }: { heading: string; items: readonly Title[]; cardWidth: number }) {
  if (items.length === 0) return null;
  return (
    <section aria-label={heading} style={{ marginTop: spacing.xxl }}>
      <h2
        style={{
          margin: `0 0 ${spacing.md}px`,
          padding: `0 ${spacing.md}px`,
          color: colors.text,
          fontFamily: fonts.bold,
          fontSize: type.title,
          fontWeight: 'normal',
        }}
      >
        {heading}
      </h2>
      {/* Right to left like the page: the first card stands at the right edge and the scroller
          opens at its right end, later cards come in from the left. */}
      <div
        style={{
          display: 'flex',
          gap: spacing.sm,
          overflowX: 'auto',
          overflowY: 'hidden',
          scrollbarWidth: 'none',
          padding: `0 ${spacing.md}px ${spacing.xs}px`,
        }}
      >
        {items.map((item, index) => (
          // The service's list is shown as sent, duplicates included.
          <MediaCard key={`${index}:${item.slug}`} item={item} width={cardWidth} />
        ))}
      </div>
    </section>
  );
}
