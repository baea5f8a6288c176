import { FilmSlate, Shapes, type Icon } from '@phosphor-icons/react';
import { useLayoutEffect, useRef, useState } from 'react';
import type { Category } from '../../client/categories';
import { QueryBlock } from '../../shell/QueryBlock';
import { Screen } from '../../shell/Screen';
import { TabHeading } from '../../shell/ScreenHeader';
import { LoadingState } from '../../shell/StatusStates';
import { colors, fonts, spacing, type } from '../../shell/theme';
import { CategoryCard } from './CategoryCard';
import { CATEGORY_GRID_GAP, getCategoryGridMetrics } from './categoryGridMetrics';
import { CATEGORIES_TEXTS } from './texts';
import { useCategories } from './useCategories';

// The width of the sections area, live while the window is resized; 0 until it is laid out.
function useMeasuredWidth() {
  const ref = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState(0);
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return;
    const observer = new ResizeObserver(([entry]) => {
      if (entry) setWidth(entry.contentRect.width);
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  return [ref, width] as const;
}

function Section({
  title,
  icon: SectionIcon,
  categories,
  width,
}: {
  title: string;
  icon: Icon;
  categories: readonly Category[];
  width: number;
}) {
  const { cardWidth } = getCategoryGridMetrics(width);
  return (
    <section style={{ marginTop: spacing.xl }}>
      <div style={{ display: 'flex', alignItems: 'center', gap: spacing.xs }}>
        <SectionIcon size={22} color={colors.brandLight} aria-hidden="true" />
        <h2 style={{ margin: 0, color: colors.text, fontFamily: fonts.bold, fontSize: type.title }}>{title}</h2>
      </div>
      <div
        style={{
          marginTop: spacing.md,
          display: 'flex',
          flexWrap: 'wrap',
          gap: CATEGORY_GRID_GAP,
        }}
      >
        {width > 0
          ? categories.map((category) => <CategoryCard key={category.key} category={category} width={cardWidth} />)
          : null}
      </div>
    </section>
  );
}

function CategorySections({ categories }: { categories: readonly Category[] }) {
  const [sectionsArea, width] = useMeasuredWidth();
  return (
    <div ref={sectionsArea} style={{ width: '100%' }}>
      <Section
        title={CATEGORIES_TEXTS.featuredSection}
        icon={FilmSlate}
        categories={categories.filter((category) => category.kind === 'collection')}
        width={width}
      />
      <Section
        title={CATEGORIES_TEXTS.genreSection}
        icon={Shapes}
        categories={categories.filter((category) => category.kind === 'genre')}
        width={width}
      />
    </div>
  );
}

export function CategoriesScreen() {
  const categories = useCategories();
  return (
    <Screen>
      <QueryBlock query={categories} loading={<LoadingState label={CATEGORIES_TEXTS.loading} />}>
        {(list) => (
          <div
            style={{
              maxWidth: 1680,
              margin: '0 auto',
              padding: `${spacing.md}px ${spacing.md}px 120px`,
              boxSizing: 'border-box',
            }}
          >
            <TabHeading>{CATEGORIES_TEXTS.heading}</TabHeading>
            <p
              style={{
                margin: `${spacing.xs}px 0 0`,
                color: colors.muted,
                fontFamily: fonts.regular,
                lineHeight: '24px',
              }}
            >
              {CATEGORIES_TEXTS.intro}
            </p>
            <CategorySections categories={list} />
          </div>
        )}
      </QueryBlock>
    </Screen>
  );
}
