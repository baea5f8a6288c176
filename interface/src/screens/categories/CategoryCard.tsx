import { memo } from 'react';
import type { Category } from '../../client/categories';
import { useNavigationActions } from '../../shell/navigator';
import { Pressable } from '../../shell/Pressable';
import { colors, fonts, isTvApp, radius, spacing, type } from '../../shell/theme';
import { categoryCardLabel, categoryCountText } from './categoryCardText';

const VEIL = 'rgba(6,8,16,0.58)';

function CategoryCardView({ category, width }: { category: Category; width: number }) {
  const { push } = useNavigationActions();
  return (
    <Pressable
      aria-label={categoryCardLabel(category.title, category.itemsCount)}
      onPress={() => push('category', { key: category.key })}
      style={({ pressed }) => ({
        width,
        flexShrink: 0,
        ...(isTvApp ? { height: (width * 9) / 16 } : { aspectRatio: '16 / 9', minHeight: 44 }),
        borderRadius: radius.card,
        border: `1px solid ${colors.border}`,
        boxSizing: 'border-box',
        background: colors.elevated,
        overflow: 'hidden',
        opacity: pressed ? 0.78 : 1,
        textAlign: 'start',
      })}
    >
      {category.imageUrl ? (
        <img
          src={category.imageUrl}
          alt=""
          decoding="async"
          loading="lazy"
          style={{ position: 'absolute', inset: 0, width: '100%', height: '100%', objectFit: 'cover' }}
        />
      ) : null}
      <span style={{ position: 'absolute', inset: 0, background: VEIL }} />
      <span
        style={{
          position: 'absolute',
          insetInline: 0,
          bottom: 0,
          padding: spacing.md,
          display: 'flex',
          flexDirection: 'column',
          gap: spacing.xxs,
        }}
      >
        <span
          dir="auto"
          style={{
            color: colors.text,
            fontFamily: fonts.bold,
            fontSize: type.base,
            overflow: 'hidden',
            display: '-webkit-box',
            WebkitBoxOrient: 'vertical',
            WebkitLineClamp: isTvApp ? 1 : 2,
          }}
        >
          {category.title}
        </span>
        {isTvApp ? null : (
          <span style={{ color: colors.muted, fontFamily: fonts.regular, fontSize: type.caption }}>
            {categoryCountText(category.itemsCount)}
          </span>
        )}
      </span>
    </Pressable>
  );
}

export const CategoryCard = memo(CategoryCardView);
