import type { CSSProperties } from 'react';
import { Pressable } from '../../../shell/Pressable';
import { colors, fonts } from '../../../shell/theme';
import { pagerText } from './commentRules';
import { COMMENTS_TEXTS } from './texts';

interface CommentsPagerProps {
  page: number;
  lastPage: number;
  canGoBack: boolean;
  canGoOn: boolean;
  onPage: (page: number) => void;
}

function pagerButton(enabled: boolean): CSSProperties {
  return {
    minWidth: 44,
    minHeight: 48,
    color: colors.brandLight,
    fontFamily: fonts.bold,
    opacity: enabled ? 1 : 0.45,
    cursor: enabled ? 'pointer' : 'default',
  };
}

export function CommentsPager({ page, lastPage, canGoBack, canGoOn, onPage }: CommentsPagerProps) {
  return (
    <div style={{ display: 'flex', alignItems: 'center', justifyContent: 'space-between' }}>
      <Pressable disabled={!canGoBack} onPress={() => onPage(page - 1)} style={pagerButton(canGoBack)}>
        {COMMENTS_TEXTS.previous}
      </Pressable>
      <span style={{ color: colors.muted, fontSize: 12 }}>{pagerText(page, lastPage)}</span>
      <Pressable disabled={!canGoOn} onPress={() => onPage(page + 1)} style={pagerButton(canGoOn)}>
        {COMMENTS_TEXTS.next}
      </Pressable>
    </div>
  );
}
