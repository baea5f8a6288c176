import { createElement } from 'react';
import type { LiveCategory } from '../../client/live';
import { Pressable } from '../../shell/Pressable';
import { colors, fonts, radius } from '../../shell/theme';
import { categoryIcon } from './categoryIcons';
import { TELEVISION_TEXTS } from './texts';

interface ChipProps {
  slug: string | undefined;
  name: string;
  selected: boolean;
  onChoose: (slug: string | undefined) => void;
}

function CategoryChip({ slug, name, selected, onChoose }: ChipProps) {
  return (
    <Pressable
      aria-label={TELEVISION_TEXTS.categoryLabel(name)}
      aria-pressed={selected}
      onPress={() => onChoose(slug)}
      style={{
        minHeight: 44,
        padding: '0 12px',
        flexShrink: 0,
        boxSizing: 'border-box',
        borderRadius: radius.pill,
        border: `1px solid ${selected ? colors.brand : colors.border}`,
        background: selected ? colors.brand : colors.surface,
        display: 'flex',
        alignItems: 'center',
        gap: 6,
      }}
    >
      {createElement(categoryIcon(slug), {
        size: 17,
        weight: selected ? 'fill' : 'regular',
        color: selected ? colors.text : colors.brandLight,
        'aria-hidden': true,
      })}
      <span
        dir="auto"
        style={{
          color: selected ? colors.text : colors.muted,
          fontFamily: fonts.semiBold,
          fontSize: 12,
          whiteSpace: 'nowrap',
        }}
      >
        {name}
      </span>
    </Pressable>
  );
}

interface CategoryChipsProps {
  categories: readonly LiveCategory[];
  selected: string | undefined;
  onChoose: (slug: string | undefined) => void;
}

// One scrolling row that opens at its right end, "all" first.
export function CategoryChips({ categories, selected, onChoose }: CategoryChipsProps) {
  return (
    <div
      role="group"
      style={{ display: 'flex', gap: 8, overflowX: 'auto', padding: '2px 0 4px', scrollbarWidth: 'thin' }}
    >
      <CategoryChip
        slug={undefined}
        name={TELEVISION_TEXTS.allCategories}
        selected={selected === undefined}
        onChoose={onChoose}
      />
      {categories.map((category) => (
        <CategoryChip
          key={category.id}
          slug={category.slug}
          name={category.name}
          selected={selected === category.slug}
          onChoose={onChoose}
        />
      ))}
    </div>
  );
}
