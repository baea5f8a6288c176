import { ClockCounterClockwise } from '@phosphor-icons/react';
import { Pressable } from '../../shell/Pressable';
import { colors, fonts, radius, spacing } from '../../shell/theme';
import { SEARCH_TEXTS } from './texts';

interface SearchHistoryBlockProps {
  history: readonly string[];
  onChoose: (term: string) => void;
  onClear: () => void;
}

export function SearchHistoryBlock({ history, onChoose, onClear }: SearchHistoryBlockProps) {
  return (
    <section style={{ padding: spacing.md }}>
      <div style={{ display: 'flex', alignItems: 'center', justifyContent: 'space-between' }}>
        <h2 style={{ margin: 0, color: colors.text, fontFamily: fonts.bold, fontSize: 18 }}>
          {SEARCH_TEXTS.historyHeading}
        </h2>
        <Pressable
          aria-label={SEARCH_TEXTS.clearHistoryLabel}
          onPress={onClear}
          style={{ color: colors.brandLight, fontFamily: fonts.regular }}
        >
          {SEARCH_TEXTS.clearHistory}
        </Pressable>
      </div>
      <div
        style={{
          marginTop: spacing.md,
          display: 'flex',
          flexWrap: 'wrap',
          gap: spacing.sm,
        }}
      >
        {history.map((term) => (
          <Pressable
            key={term}
            aria-label={`${SEARCH_TEXTS.historyChipPrefix}${term}`}
            onPress={() => onChoose(term)}
            style={({ pressed }) => ({
              minHeight: 44,
              maxWidth: '100%',
              padding: `0 ${spacing.md}px`,
              border: `1px solid ${colors.border}`,
              borderRadius: radius.pill,
              background: colors.surface,
              boxSizing: 'border-box',
              display: 'flex',
              alignItems: 'center',
              gap: spacing.xs,
              opacity: pressed ? 0.76 : 1,
            })}
          >
            <ClockCounterClockwise size={18} color={colors.brandLight} aria-hidden="true" />
            <span
              dir="auto"
              style={{
                color: colors.muted,
                fontFamily: fonts.regular,
                overflow: 'hidden',
                textOverflow: 'ellipsis',
                whiteSpace: 'nowrap',
              }}
            >
              {term}
            </span>
          </Pressable>
        ))}
      </div>
    </section>
  );
}
